#pragma once

// The preset area that heads each production page: the label and preset
// choice, the Refresh button and the preset actions button. GUI thread only.

#include <wx/choice.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "choices/preset_selection.h"
#include "service/preset_record.h"

class wxButton;
class wxSizer;
class wxStaticText;

namespace tarnwick {

// A choice of presets that carries its entries, parallel to its items.
// Owned by its parent window.
class PresetChoice : public wxChoice {
public:
    explicit PresetChoice(wxWindow* parent);

    const std::vector<PresetRecord>& entries() const { return entries_; }
    // Replaces entries and items as a whole and selects `selection` (clamped
    // to the manual entry when out of range).
    void set_entries(std::vector<PresetRecord> entries, std::size_t selection);
    // The entry at the current selection, or nullptr when no valid entry is
    // selected. Valid until the next set_entries.
    const PresetRecord* selected_entry() const;
    // The identifier of the selected entry; empty when none is selected.
    std::string selected_uuid() const;

private:
    std::vector<PresetRecord> entries_;
};

struct PresetArea {
    wxStaticText* label = nullptr;
    PresetChoice* choice = nullptr;
    wxButton* refresh = nullptr;
    wxButton* actions = nullptr;
};

// Creates the area's controls in `page` and appends them to `sizer` (the
// page's own): label "{kind} preset:" over the choice "Select a preset"
// (Alt+P), then "Refresh {kind} presets" (Alt+R) and "{kind} preset actions"
// (Alt+N) on one row. The choice's context help is built when asked for, from
// the selected entry and `output_overridden()`. Binds no handlers.
PresetArea add_preset_area(wxWindow* page, wxSizer* sizer, PresetSection section,
                           std::function<bool()> output_overridden);

// The control of the area that an Alt letter reaches: P the choice, N the
// actions button, R the Refresh button; nullptr for any other letter.
wxWindow* preset_area_target(const PresetArea& area, char letter);

// The selected entry of `choice`, or nothing when no valid entry is selected
// (or there is no choice). The manual entry counts.
std::optional<PresetRecord> chosen_preset(const PresetChoice* choice);

// The help text of a preset choice at this moment.
std::string preset_choice_help(const PresetChoice& choice, bool output_overridden);

}  // namespace tarnwick
