#pragma once

// Window-free parts of the context help: the text of the help window and
// where the User Guide lives. Pure except where noted; safe on any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr std::string_view CLOSE_HELP_INSTRUCTION = "Press Escape to close this window.";
inline constexpr std::string_view USER_GUIDE_MISSING =
    "The User Guide is missing. Restore the complete application folder and try again.";

// The text of the context help window: the control's name, a blank line, the
// help with trailing white space removed, a blank line and the closing
// instruction.
std::string context_help_text(const std::string& control_name, const std::string& help);

// Where the User Guide may lie, in the order it is looked for: beside the
// executable (a build tree or an unpacked folder), then the documentation
// folder of an installation, first relative to the executable's folder
// (bin/../share/doc/tarnwick), then under the configured installation prefix.
// No duplicates.
std::vector<std::filesystem::path> user_guide_locations(const std::filesystem::path& application_folder);

// The first of `user_guide_locations` that is a regular file, or, when none
// is, the one beside the executable.
std::filesystem::path find_user_guide(const std::filesystem::path& application_folder);

// `find_user_guide` for the running program (reads the process's data
// locations; throws as they do on first use).
std::filesystem::path user_guide_path();

}  // namespace tarnwick
