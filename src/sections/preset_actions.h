#pragma once

// Managing the account's presets from a page's preset area: renaming a preset
// (optionally writing the page's custom choices into it), deleting it, and
// saving the page's custom choices as a new preset. Each change is one
// service operation under a progress dialog, after which every preset list
// is reloaded with the affected preset selected in the page's own list.
// GUI thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "choices/preset_selection.h"
#include "sections/preset_area.h"
#include "service/service_types.h"
#include "service/track.h"

class wxKeyEvent;

namespace tarnwick {

class SectionHost;

// What a page writes into a preset: its custom processing and output choices.
struct TabSettings {
    AlgorithmSettings algorithms = nlohmann::json::object();
    OutputSpec output;
};

// The actions of one page's preset area. Binds the actions button, and on the
// preset choice Shift+F10, the Applications key and the context menu (the
// actions menu) and Delete (deleting). Owned by the page; `host` and the
// area's controls live as long as it.
class PresetActions {
public:
    PresetActions(SectionHost& host, const PresetArea& area, PresetSection section,
                  std::function<TabSettings()> settings);
    PresetActions(const PresetActions&) = delete;
    PresetActions& operator=(const PresetActions&) = delete;

    // Pops up "Edit selected preset..." and "Delete selected preset..." from
    // `from`; a chosen item's flow has run when this returns, and the focus
    // is then on the preset choice.
    void show_preset_menu(wxWindow* from);
    void on_edit_preset();
    void on_delete_preset();

private:
    void on_preset_key(wxKeyEvent& event);
    // The selected saved preset; for the manual entry (or none) reports that
    // a saved one is needed for `action` and focuses the choice.
    std::optional<PresetRecord> selected_preset(const std::string& action);

    SectionHost& host_;
    PresetArea area_;
    PresetSection section_;
    std::function<TabSettings()> settings_;
};

// Asks for a name and saves `settings` as a new singletrack preset, or as a
// multitrack preset with `tracks` when they are given (an empty list counts).
void save_tab_as_preset(SectionHost& host, const TabSettings& settings,
                        const std::optional<std::vector<Track>>& tracks);

}  // namespace tarnwick
