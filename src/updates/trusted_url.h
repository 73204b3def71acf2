#pragma once

#include <string>

#include "updates/update_server.h"

namespace tarnwick {

// Gives `url` back unchanged when it lies in the update folder of `server`
// over HTTPS: scheme https, the update host or its "www." form (any case),
// port absent or 443, no user, password or fragment, and a path of
// "/TarnwickUpdates/" plus one segment of letters, digits, "_", "." and "-"
// that is not "." or "..". A query is allowed. Otherwise throws UpdateError
// ("The update address is not valid." for control characters, spaces and
// backslashes; the update-folder message for the rest). Any thread.
std::string trusted_url(const std::string& url, const UpdateServer& server = default_update_server());

// The message for an address outside the update folder.
std::string untrusted_message(const UpdateServer& server);

}  // namespace tarnwick
