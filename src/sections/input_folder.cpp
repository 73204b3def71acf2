#include "sections/input_folder.h"

#include <exception>
#include <string>

#include "app/data/preferences.h"
#include "sections/section_host.h"
#include "sections/session.h"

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
