/*
 * Puts the parent folder of the first chosen file into the session before trying to write it to
 * the preferences, so a failed save still leaves the folder in use for this run.
 */
#include "sections/input_folder.h"

#include <exception>
#include <string>

#include "settings/preferences.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick {

void remember_input_folder(SectionHost& host, const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    Session& session = host.session();
    session.input_folder = paths.front().parent_path();
    try {
        save_preference(LAST_INPUT_FOLDER_KEY, session.input_folder.string());
    } catch (const std::exception& error) {
        host.set_status(
            std::string("Your file selection is ready, but its folder could not be saved for next time: ") +
                error.what(),
            true);
    }
}

}  // namespace tarnwick
