#pragma once

#include <string>

namespace tarnwick::platform {

// `text` (UTF-8) case-folded for comparisons that ignore case: Unicode full
// case folding on Linux (GLib), the invariant locale's lower case on Windows.
// Text that is not valid UTF-8 comes back unchanged. Any thread.
std::string case_folded(const std::string& text);

}  // namespace tarnwick::platform
