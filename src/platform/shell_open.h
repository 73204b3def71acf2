#pragma once

#include <filesystem>

namespace tarnwick::platform {

// Opens a file or folder with the program the desktop associates with it,
// without waiting for that program. Throws std::system_error when no such
// program could be started. Any thread.
void open_with_default_program(const std::filesystem::path& target);

}  // namespace tarnwick::platform
