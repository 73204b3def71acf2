/*
 * Serves the control and button help in two forms, as whole tables through global references and
 * as single entries by name, with both forms drawing on the same function-local tables in
 * help_data.
 */
#include "help/help_tables.h"

#include "help/help_data.h"

namespace tarnwick {

// Binding these references calls the table functions, so both maps are built no later than this
// point of static initialisation. An exception thrown while they are built here ends the program,
// because no caller exists that could catch it.
const std::map<std::string, std::string>& CONTROL_HELP = help_data::control_help_table();
const std::map<std::string, std::string>& BUTTON_HELP = help_data::button_help_table();

namespace {

// Returns a copy of the text, so the caller owns its result and may change it without touching the
// shared table. An empty optional means the key is absent, which stays distinct from an entry
// whose text is empty.
std::optional<std::string> lookup(const std::map<std::string, std::string>& table, const std::string& key) {
    const auto found = table.find(key);
    // The table is const, so operator[] is not available; find also leaves the map unchanged when
    // the name is unknown.
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<std::string> control_help_for(const std::string& accessible_name) {
    // Calls the table function rather than reading CONTROL_HELP, because that reference may not be
    // bound yet when another file's static initialiser asks for help.
    return lookup(help_data::control_help_table(), accessible_name);
}

std::optional<std::string> button_help_for(const std::string& name) {
    // Goes past BUTTON_HELP for the same reason: the function builds its table on demand, whatever
    // the initialisation order.
    return lookup(help_data::button_help_table(), name);
}

}  // namespace tarnwick
