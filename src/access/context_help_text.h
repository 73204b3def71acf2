#pragma once

// Window-free parts of the context help: the text of the help window and
// where the User Guide lives. Pure except where noted; safe on any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view CLOSE_HELP_INSTRUCTION = "Press Escape to close this window.";
inline constexpr std::string_view USER_GUIDE_MISSING =
    "The User Guide is missing. Restore the complete application folder and try again.";

// The text of the context help window: the control's name, a blank line, the
// help with trailing white space removed, a blank line and the closing
// instruction.
std::string context_help_text(const std::string& control_name, const std::string& help);

// The folder that holds the files shipped with the program: the executable's
// folder, or, for an executable inside the build tree, the source tree's root.
std::filesystem::path shipped_data_folder(const std::filesystem::path& application_folder);

// UserGuide.html in the shipped data folder of the running program (reads the
// process's data locations; throws as they do on first use).
std::filesystem::path user_guide_path();

}  // namespace tarnwick
