#pragma once

#include <string>
#include <vector>

namespace tarnwick::platform {

// `text` (UTF-8) case-folded for comparisons that ignore case: Unicode full
// case folding on Linux (GLib), the invariant locale's lower case on Windows.
// Text that is not valid UTF-8 comes back unchanged. Any thread.
std::string case_folded(const std::string& text);

// The words of UTF-8 `text` for searching: case-folded as above and split at
// every character other than letters, digits and underscores. Invalid UTF-8
// sequences count as U+FFFD, a separator. Any thread.
std::vector<std::string> folded_words(const std::string& text);

}  // namespace tarnwick::platform
