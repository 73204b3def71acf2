#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

// The path named by UTF-8 `text` (a name a user typed or chose, one read from
// the settings file or one the service gave). Every path built from text goes
// through here: on Windows a path made straight from a std::string reads the
// bytes through the ANSI code page, which turns "Café" into "CafÃ©".
// Pure; any thread.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of `path`, for messages and output: UTF-8 by its type
// (u8string), whatever the library's narrow encoding. Pure; any thread.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace tarnwick
