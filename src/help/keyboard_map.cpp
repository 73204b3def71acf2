/*
 * Holds the Alt-letter table of the main window and answers questions about it. find_main_shortcut
 * is the single lookup, and main_shortcut_applies builds on it to test one notebook page, while
 * alt_shortcut_text formats a letter without consulting the table. The table is constant data, so
 * there is no order of calls to respect.
 */
#include "help/keyboard_map.h"

#include <cctype>

namespace tarnwick {

// Target positions follow the notebook pages: Singletrack, Batch, Multitrack, History. Letters
// must be upper case and unique, because the lookup compares with an upper-case letter and stops
// at the first match. When adding a row, raise MAIN_SHORTCUT_COUNT too: too many rows do not
// compile, but too few leave zero-filled ones at the end.
const std::array<MainShortcut, MAIN_SHORTCUT_COUNT> MAIN_SHORTCUTS{{
    {'P', "Select a preset", {"single_results", "batch_results", "multi_results", nullptr}},
    {'N',
     "Preset actions",
     {"singletrack_preset_actions", "batch_preset_actions", "multitrack_preset_actions", nullptr}},
    {'K', "Save current settings as a preset", {"save_single_preset", nullptr, "save_multi_preset", nullptr}},
    {'B', "Browse for recordings", {"choose_single", "add_batch_files", "add_tracks", nullptr}},
    {'T', "Production title", {"single_title", nullptr, "multi_title", nullptr}},
    {'L',
     "Recording or production list",
     {"single_file_text", "batch_file_list", "track_list", "history_list"}},
    {'X',
     "Remove selected files, tracks or production",
     {nullptr, "remove_batch_files", "remove_tracks", "history_delete"}},
    {'S', "Processing settings", {"process_button", "batch_processing", "track_processing", nullptr}},
    {'M', "Mix settings for selected tracks", {nullptr, nullptr, "mix_settings", nullptr}},
    {'F',
     "Output or final mix settings",
     {"single_output_button", "batch_output_button", "final_settings", nullptr}},
    {'A', "Audition settings", {"audition_single", nullptr, "audition_multi", nullptr}},
    {'G', "Start production", {"start_single", "start_batch", "start_multi", nullptr}},
    {'C', "Continue the interrupted batch", {nullptr, "continue_batch", nullptr, nullptr}},
    {'R',
     "Refresh presets or history",
     {"refresh_singletrack_presets", "refresh_batch_presets", "refresh_multitrack_presets",
      "refresh_history"}},
    {'V', "Show outputs for selected production", {nullptr, nullptr, nullptr, "history_outputs"}},
    {'D',
     "Download output or selected production files",
     {"download_button", "download_button", "download_button", "history_download"}},
    {'I', "Programme information and artwork", {"single_details", nullptr, "multi_details", nullptr}},
    {'Y', "Load older productions", {nullptr, nullptr, nullptr, "history_more"}},
    {'J',
     "Production report",
     {"production_report_button", "production_report_button", "production_report_button",
      "production_report_button"}},
    {'U',
     "Open outputs folder",
     {"open_output_folder", "open_output_folder", "open_output_folder", "open_output_folder"}},
    {'E', "Open status report", {"open_status", "open_status", "open_status", "open_status"}},
}};

const MainShortcut* find_main_shortcut(char letter) {
    // The cast keeps a negative char from reaching std::toupper, where it would be undefined. 'b'
    // and 'B' both find the Browse row.
    const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    for (const MainShortcut& row : MAIN_SHORTCUTS) {
        if (row.letter == upper) return &row;
    }
    return nullptr;
}

bool main_shortcut_applies(char letter, int page) {
    const MainShortcut* row = find_main_shortcut(letter);
    // The row is tested before its targets are touched, and a negative page is refused before the
    // conversion to an unsigned type. For 'M', page 2 has a target and gives true, page 0 holds
    // nullptr and gives false, and page 4 is out of range.
    if (row == nullptr || page < 0 || std::size_t(page) >= row->targets.size()) return false;
    return row->targets[std::size_t(page)] != nullptr;
}

std::string alt_shortcut_text(char letter) {
    // The std::string wrapper matters: adding a char to the bare literal would move a pointer
    // instead of appending. The char conversion is needed because std::toupper returns an int.
    return std::string("Alt+") + char(std::toupper(static_cast<unsigned char>(letter)));
}

}  // namespace tarnwick
