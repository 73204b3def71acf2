#pragma once

#include <array>
#include <string>

namespace tarnwick {

using VersionNumbers = std::array<unsigned, 4>;

// A version of one to four dot-separated groups of one to five ASCII digits,
// each at most 65535, as four numbers (missing groups are 0). Versions compare
// as these arrays. Throws UpdateError "The update has an invalid version
// number." for anything else.
VersionNumbers version_numbers(const std::string& version);

}  // namespace tarnwick
