#include "help/button_context_help.h"

#include "help/help_tables.h"

namespace tarnwick {

std::optional<std::string> main_window_button_help(const std::string& label) {
    // The preset buttons' labels are built from the page name ("Refresh batch
    // presets", "Batch preset actions"), so no table entry can hold them.
    if (label.starts_with("Refresh ") && label.ends_with(" presets"))
        return std::string(REFRESH_PRESETS_HELP);
    if (label.ends_with(" preset actions")) return std::string(PRESET_ACTIONS_HELP);
    return button_help_for(label);
}

}  // namespace tarnwick
