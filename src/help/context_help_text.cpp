/*
 * Prepares the text of a help window and locates the user guide on disk. user_guide_path passes
 * the application folder to find_user_guide, which checks the candidates of user_guide_locations
 * in order and takes the first that is a regular file. The order of the candidates is therefore
 * their priority, with a copy beside the application ahead of the others.
 */
#include "help/context_help_text.h"

#include <algorithm>
#include <system_error>

#include "base/build_settings.h"
#include "settings/data_locations.h"

namespace tarnwick {

namespace fs = std::filesystem;

std::string context_help_text(const std::string& control_name, const std::string& help) {
    // Trailing white space is dropped so that exactly one blank line precedes the closing
    // instruction, however the help text ended. Leading white space is kept. A blank help text
    // gives npos and so an empty body.
    const auto end = help.find_last_not_of(" \t\r\n");
    const std::string body = end == std::string::npos ? std::string() : help.substr(0, end + 1);
    return control_name + "\n\n" + body + "\n\n" + std::string(CLOSE_HELP_INSTRUCTION);
}

std::vector<fs::path> user_guide_locations(const fs::path& application_folder) {
    const fs::path file = "UserGuide.html";
    const fs::path candidates[] = {
        application_folder / file,
        (application_folder / TARNWICK_GUIDE_RELATIVE_DIR / file).lexically_normal(),
        fs::path(TARNWICK_GUIDE_INSTALL_DIR) / file,
    };
    std::vector<fs::path> locations;
    for (const fs::path& candidate : candidates) {
        // Keeps the first of equal paths, so a folder reached by two routes is listed and checked
        // once, at its higher priority.
        if (std::find(locations.begin(), locations.end(), candidate) == locations.end()) {
            locations.push_back(candidate);
        }
    }
    return locations;
}

fs::path find_user_guide(const fs::path& application_folder) {
    const std::vector<fs::path> locations = user_guide_locations(application_folder);
    for (const fs::path& location : locations) {
        std::error_code error;
        // The overload with an error code reports failure as false instead of throwing, so a
        // folder that cannot be read counts as having no guide and the search goes on.
        if (fs::is_regular_file(location, error)) return location;
    }
    // No guide was found, so the preferred location is returned although no regular file was seen
    // there; callers must expect a path that does not exist. The list has at least one entry
    // because the first candidate is always added, so front() is valid.
    return locations.front();
}

fs::path user_guide_path() {
    return find_user_guide(data_locations().application_folder);
}

}  // namespace tarnwick
