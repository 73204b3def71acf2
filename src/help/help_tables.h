#pragma once

// Authored help for named controls that are not choices of the settings
// dialogs (CONTROL_HELP) and for buttons (BUTTON_HELP), filed under the
// control's accessible name. Immutable data: safe on any thread.

#include <map>
#include <optional>
#include <string>

namespace tarnwick {

// Bound before main runs; code that runs during static initialisation must use
// the lookup functions below instead.
extern const std::map<std::string, std::string>& CONTROL_HELP;
extern const std::map<std::string, std::string>& BUTTON_HELP;

// The entry filed under the name, or nothing. Safe at any time.
std::optional<std::string> control_help_for(const std::string& accessible_name);
std::optional<std::string> button_help_for(const std::string& name);

}  // namespace tarnwick
