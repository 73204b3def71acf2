#pragma once

#include <filesystem>

namespace tarnwick::platform {

// Opens a file or folder with the program the desktop associates with it.
// Waits at most a moment and never for the opened program itself. Throws
// std::runtime_error, whose message is a whole sentence, when the desktop
// could not open it (no associated program, the program failed). Any thread.
void open_with_default_program(const std::filesystem::path& target);

}  // namespace tarnwick::platform
