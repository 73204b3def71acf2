/*
 * Translates the announcement choice between the enum, its label in the dialog and its stored
 * text, and loads and saves it as a preference. One table feeds all the lookups, so a new mode
 * needs a row there and a larger array size. Loading falls back to automatic at every step that
 * fails, whereas saving lets errors through.
 */
#include "settings/announcement_mode.h"

#include <array>
#include <utility>

#include "settings/preferences.h"

namespace tarnwick {

namespace {

struct ModeNames {
    AnnouncementMode mode;
    const char* label;
    const char* value;
};

// The row order is the order of announcement_modes(), and the first row is the fallback of
// names_of. Changing a value text makes choices already stored under the old one load as
// automatic.
constexpr std::array<ModeNames, 4> MODE_NAMES{{
    {AnnouncementMode::automatic, "Automatic", "automatic"},
    {AnnouncementMode::uia_notifications, "UI Automation notifications", "uia_notifications"},
    {AnnouncementMode::live_region, "Live region", "live_region"},
    {AnnouncementMode::both, "Both", "both"},
}};

const ModeNames& names_of(AnnouncementMode mode) {
    for (const ModeNames& names : MODE_NAMES) {
        if (names.mode == mode) return names;
    }
    // Reached only by an enum value without a row, such as one cast from a number.
    return MODE_NAMES[0];
}

}  // namespace

const std::vector<AnnouncementMode>& announcement_modes() {
    // Built once, on the first call; the static keeps the returned reference valid afterwards.
    static const std::vector<AnnouncementMode> modes = [] {
        std::vector<AnnouncementMode> all;
        for (const ModeNames& names : MODE_NAMES) all.push_back(names.mode);
        return all;
    }();
    return modes;
}

std::string announcement_mode_label(AnnouncementMode mode) {
    return names_of(mode).label;
}

std::string announcement_mode_value(AnnouncementMode mode) {
    return names_of(mode).value;
}

std::optional<AnnouncementMode> announcement_mode_from_value(std::string_view value) {
    for (const ModeNames& names : MODE_NAMES) {
        // Compares the characters exactly: "both" matches, the label "Both" does not.
        if (value == names.value) return names.mode;
    }
    return std::nullopt;
}

AnnouncementMode load_announcement_mode() {
    try {
        const nlohmann::ordered_json preferences = load_preferences();
        const auto found = preferences.find(SCREEN_READER_ANNOUNCEMENTS_KEY);
        // The type is checked first because get_ref throws on anything but a string.
        if (found != preferences.end() && found->is_string()) {
            if (auto mode = announcement_mode_from_value(found->get_ref<const std::string&>())) return *mode;
        }
    } catch (const std::exception&) {
        // An unusable preference is the default.
    }
    return AnnouncementMode::automatic;
}

void save_announcement_mode(AnnouncementMode mode) {
    save_preference(SCREEN_READER_ANNOUNCEMENTS_KEY, announcement_mode_value(mode));
}

}  // namespace tarnwick
