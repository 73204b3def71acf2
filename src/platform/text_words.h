#pragma once

#include <string>
#include <vector>

namespace tarnwick::platform {

// The words of UTF-8 `text` for searching: case-folded the way the system
// folds Unicode, split at every character other than letters, digits and
// underscores. Invalid UTF-8 sequences count as U+FFFD (a separator).
std::vector<std::string> folded_words(const std::string& text);

}  // namespace tarnwick::platform
