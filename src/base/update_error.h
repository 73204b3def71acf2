#pragma once

#include <stdexcept>
#include <string>

#include "base/cancel_flag.h"

namespace tarnwick {

// A failure of the update path whose message is a whole sentence shown to the
// user unchanged.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

// The user cancelled an update step. Carries no message of its own.
class UpdateCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Update cancelled."; }
};

// Ends an update step the user cancelled.
inline void throw_if_cancelled(const CancelFlag& cancel) {
    if (cancel.is_set()) throw UpdateCancelled();
}

}  // namespace tarnwick
