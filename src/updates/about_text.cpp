/*
 * Joins the program's name, version, purpose and executable path into one text, with blank lines
 * between the paragraphs.
 */
#include "updates/about_text.h"

#include "base/app_identity.h"

namespace tarnwick {

std::string about_text(const std::filesystem::path& executable) {
    return std::string(APP_NAME) + "\n\nVersion: " + APP_VERSION +
           "\n\nChoose recordings, send them to Auphonic for sound processing, and download the finished "
           "files.\n\nRunning from:\n" +
           executable.string() + "\n\nPress Escape to close this window.";
}

}  // namespace tarnwick
