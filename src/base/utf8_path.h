#pragma once

#include <filesystem>
#include <string_view>

namespace tarnwick {

// The path named by UTF-8 `text` (a name a user typed or chose, one read from
// the settings file or one the service gave). Every path built from text goes
// through here: on Windows a path made straight from a std::string reads the
// bytes through the ANSI code page, which turns "Café" into "CafÃ©".
// Pure; any thread.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace tarnwick
