#pragma once

#include <filesystem>
#include <string>

namespace tarnwick {

// The About box's text: name, version, what the program does, the folder
// path of the running executable and how to close the window, as paragraphs.
std::string about_text(const std::filesystem::path& executable);

}  // namespace tarnwick
