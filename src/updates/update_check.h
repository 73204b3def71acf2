#pragma once

#include <functional>
#include <string>

#include "base/cancel_flag.h"
#include "updates/release.h"
#include "updates/update_server.h"

namespace tarnwick {

// Receives one progress message; called on the worker thread.
using UpdateProgress = std::function<void(const std::string&)>;

// Fetches the manifest afresh (a query of the current time defeats caches),
// at most MAX_MANIFEST bytes within 120 seconds, verifies its signature when
// the server names a signing key, and gives the Release it offers. Throws
// UpdateError with a message for the user, or UpdateCancelled. Runs on a
// worker thread; never touches a window.
Release check_for_update(const CancelFlag& cancel, const UpdateProgress& progress,
                         const UpdateServer& server = default_update_server());

}  // namespace tarnwick
