/*
 * Builds the plain text of the update offer from a release and the running version.
 */
#include "updates/offer_text.h"

#include <cstdio>

namespace tarnwick {

std::string offer_summary(const Release& release, bool reinstall, const std::string& running_version,
                          const std::optional<std::string>& package_note) {
    char size[32];
    // One MB is 1,048,576 bytes here, so 5,767,168 bytes shows as 5.5. Even the largest 64-bit
    // size needs just 16 characters, well inside the buffer.
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(release.size) / (1024.0 * 1024.0));
    std::string text = reinstall
                           ? "You have the current version. You can reinstall it to repair application files."
                           : "An update is available.";
    text += "\nCurrent version: " + running_version;
    text += "\nAvailable version: " + release.version;
    text += "\nDownload size: " + std::string(size) + " MB";
    text += "\n";
    // The note takes the place of all three lines below, because they describe what the installer
    // does.
    if (package_note) {
        text += "\n" + *package_note;
    } else {
        text += "\nAfter downloading, the app will close, update this copy and reopen.";
        text += "\nSaved preferences, the saved API key and recordings are kept.";
        text += "\nFile selections and sound changes made in this session will need choosing again.";
    }
    return text;
}

std::string offer_notes(const Release& release) {
    return release.message.empty() ? "No release notes were supplied." : release.message;
}

}  // namespace tarnwick
