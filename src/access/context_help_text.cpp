/*
 * Builds the help window's text and finds the User Guide, choosing between the source tree and the
 * application folder by where the program runs.
 */
#include "access/context_help_text.h"

#include <algorithm>
#include <system_error>

#include "app/data/data_locations.h"

namespace tarnwick {

namespace fs = std::filesystem;

std::string context_help_text(const std::string& control_name, const std::string& help) {
    // Help made only of white space gives npos and so an empty body.
    const auto end = help.find_last_not_of(" \t\r\n");
    const std::string body = end == std::string::npos ? std::string() : help.substr(0, end + 1);
    return control_name + "\n\n" + body + "\n\n" + std::string(CLOSE_HELP_INSTRUCTION);
}

fs::path shipped_data_folder(const fs::path& application_folder) {
    // A development build runs from the build tree, while the shipped files
    // stay in the source tree.
    std::error_code error;
    const fs::path build = fs::weakly_canonical(TARNWICK_BUILD_DIR, error);
    const fs::path folder = fs::weakly_canonical(application_folder, error);
    // Whole path components are compared, so /work/build2 is not inside /work/build. An empty
    // build path, the result of a failed lookup, would match every folder and is ruled out first.
    const bool in_build_tree =
        !build.empty() &&
        std::mismatch(build.begin(), build.end(), folder.begin(), folder.end()).first == build.end();
    if (in_build_tree) return TARNWICK_SOURCE_DIR;
    return application_folder;
}

fs::path user_guide_path() {
    return shipped_data_folder(data_locations().application_folder) / "UserGuide.html";
}

}  // namespace tarnwick
