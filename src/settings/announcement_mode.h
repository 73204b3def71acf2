#pragma once

// The user's choice of how Windows screen readers are told about a message
// (the Options choice "Screen reader announcements"), stored as the
// preference SCREEN_READER_ANNOUNCEMENTS_KEY.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr const char* SCREEN_READER_ANNOUNCEMENTS_KEY = "screen_reader_announcements";

enum class AnnouncementMode {
    // The screen reader's own API, else a UI Automation notification, else
    // the live-region event.
    automatic,
    // A UI Automation notification (the live-region event where none can be raised).
    uia_notifications,
    // The live-region event only.
    live_region,
    // A UI Automation notification and the live-region event, both.
    both,
};

// The choices in the order the Options dialog lists them.
const std::vector<AnnouncementMode>& announcement_modes();

// The Options label: "Automatic", "UI Automation notifications", "Live region", "Both".
std::string announcement_mode_label(AnnouncementMode mode);

// The stored form: "automatic", "uia_notifications", "live_region", "both".
std::string announcement_mode_value(AnnouncementMode mode);
std::optional<AnnouncementMode> announcement_mode_from_value(std::string_view value);

// The stored choice; Automatic when none is stored or the stored value is
// not one of the four. Reads the preferences file afresh. Never throws.
AnnouncementMode load_announcement_mode();

// Stores `mode`. Throws like save_preference.
void save_announcement_mode(AnnouncementMode mode);

}  // namespace tarnwick
