#pragma once

// The help rule for main-window buttons whose labels are formed from a page
// name, which no table holds. Pure; safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view REFRESH_PRESETS_HELP =
    "Reloads the saved presets from your Auphonic account. Use this after adding or changing a preset on "
    "the website. Your selection is kept if it is still available; a removed preset is replaced by No "
    "preset; use custom settings.\n\n"
    "This needs an internet connection and your saved access key. It does not upload recordings or start "
    "processing.";

inline constexpr std::string_view PRESET_ACTIONS_HELP =
    "Opens a menu for the selected saved preset. Edit selected preset lets you rename it, then asks "
    "whether to apply this tab's custom processing and output choices too. Choose No to rename only. It "
    "does not copy individual track changes into an existing multitrack preset.\n\n"
    "Delete selected preset permanently removes it from your Auphonic account after confirmation. The "
    "manual custom-settings entry cannot be edited or deleted. Shift+F10 or the Applications key on the "
    "preset list opens the same menu; Delete opens the deletion confirmation directly.";

// The help for a main-window button with the visible `label`: the refresh and
// preset-actions texts for labels "Refresh ... presets" and "... preset
// actions", else the button help table entry for the label, else nothing (the
// caller then falls back to the control help table and the stored text).
std::optional<std::string> main_window_button_help(const std::string& label);

}  // namespace tarnwick
