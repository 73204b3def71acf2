#pragma once

// What a request to the service is for, in the words a user knows, so that a
// failure says what could not be done instead of reading out an address.
// Pure; any thread.

#include <string>

namespace tarnwick {

// "load the production history" for GET productions.json?limit=100&offset=0,
// "upload the recordings" for POST production/{uuid}/upload.json, and so on
// for every request the client makes; "reach Auphonic" for any other.
// `path` is relative to the API base, its query included.
std::string request_purpose(const std::string& method, const std::string& path);

}  // namespace tarnwick
