/*
 * Builds the preset controls of a page and answers what is selected in them. PresetChoice keeps
 * its records in step with the displayed items, so a selection index leads straight to its record;
 * selected_entry makes that step, and the identifier, the help text and chosen_preset all rely on
 * it. add_preset_area wires the help to be worked out on request, so it follows later changes of
 * selection.
 */
#include "sections/preset_area.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cctype>

#include "base/text_trim.h"
#include "record_texts/preset_help.h"
#include "ui/control_annotations.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {}  // namespace

PresetChoice::PresetChoice(wxWindow* parent) : wxChoice(parent, wxID_ANY) {
    // A new choice already holds the manual entry, so something is selected before any list has
    // been loaded.
    set_entries({manual_preset_entry()}, 0);
}

void PresetChoice::set_entries(std::vector<PresetRecord> entries, std::size_t selection) {
    entries_ = std::move(entries);
    wxArrayString items;
    for (const auto& entry : entries_) items.Add(wx(entry.preset_name));
    Set(items);
    // Refilling the items drops the old selection, so it is set again here. With 3 entries, 2
    // stays 2 while 5 becomes 0. With no entries nothing is selected, and selected_entry then
    // gives nullptr. SetSelection sends no selection event.
    if (!entries_.empty()) SetSelection(int(selection < entries_.size() ? selection : 0));
}

const PresetRecord* PresetChoice::selected_entry() const {
    const int selection = GetSelection();
    if (selection == wxNOT_FOUND || std::size_t(selection) >= entries_.size()) return nullptr;
    return &entries_[std::size_t(selection)];
}

std::string PresetChoice::selected_uuid() const {
    const PresetRecord* entry = selected_entry();
    return entry ? entry->uuid : std::string();
}

std::string preset_choice_help(const PresetChoice& choice, bool output_overridden) {
    std::string selected_name = trimmed(choice.GetStringSelection().utf8_string());
    if (selected_name.empty()) selected_name = "No selection";
    return preset_help(selected_name, choice.selected_entry(), output_overridden);
}

wxWindow* preset_area_target(const PresetArea& area, char letter) {
    switch (letter) {
        case 'P':
            return area.choice;
        case 'N':
            return area.actions;
        case 'R':
            return area.refresh;
        default:
            return nullptr;
    }
}

std::optional<PresetRecord> chosen_preset(const PresetChoice* choice) {
    const PresetRecord* entry = choice ? choice->selected_entry() : nullptr;
    // Returns a copy, which stays usable after set_entries has replaced the record that the
    // pointer refers to.
    return entry ? std::optional<PresetRecord>(*entry) : std::nullopt;
}

PresetArea add_preset_area(wxWindow* page, wxSizer* sizer, PresetSection section,
                           std::function<bool()> output_overridden) {
    const std::string kind = preset_section_kind(section);
    PresetArea area;
    // The label comes first, so that the toolkit pairs it with the choice that
    // follows it and not with the Refresh button.
    area.label = new wxStaticText(page, wxID_ANY, wx(kind + " preset:"));
    area.choice = new PresetChoice(page);
    annotations(area.choice)._field_label = area.label;
    name(area.choice, "Select a preset");
    add_labeled(page, sizer, area.label->GetLabel(), area.choice);
    annotations(area.choice)._context_help_provider = [choice = area.choice,
                                                       overridden = std::move(output_overridden)] {
        // Calling an empty std::function would throw, so a missing callback counts as "not
        // overridden".
        return preset_choice_help(*choice, overridden && overridden());
    };

    const std::string refresh_text = "Refresh " + ascii_lowercase(kind) + " presets";
    const std::string actions_text = kind + " preset actions";
    area.refresh = name(new wxButton(page, wxID_ANY, wx(refresh_text)), refresh_text);
    area.actions = name(new wxButton(page, wxID_ANY, wx(actions_text)), actions_text);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(area.refresh, 0);
    row->Add(area.actions, 0, wxLEFT, 8);
    sizer->Add(row, 0, wxALL, 5);

    // These letters must agree with preset_area_target, which maps the same three to the same
    // controls.
    set_control_shortcut(area.choice, "Alt+P");
    set_control_shortcut(area.refresh, "Alt+R");
    set_control_shortcut(area.actions, "Alt+N");
    return area;
}

}  // namespace tarnwick
