/*
 * Carries out the edit, delete and save flows for presets. Each flow asks its questions first, and
 * a cancelled one ends it before a client is requested. The service call then runs in a worker
 * given copies of what it needs, and its completion callback reports success and reloads the lists
 * with a preset to select. Edit and delete start from the selected preset and also reload after a
 * failure, since the service may have changed anyway. Saving needs no selection and is therefore a
 * free function.
 */
#include "sections/preset_actions.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "base/text_trim.h"
#include "dialogs/preset_name_dialog.h"
#include "platform/accessible_annotation.h"
#include "service/auphonic_client.h"
#include "ui/section_host.h"

namespace tarnwick {

namespace {

const char* const EDIT_TITLE = "Edit selected preset";
const char* const EDIT_NAME_HELP =
    "Enter the name you want to use for this saved preset. Accepting opens a second question about whether "
    "to "
    "apply this tab's custom settings too. Cancel leaves the preset unchanged.";
const char* const SAVE_NAME_HELP =
    "Name this saved group of settings so you can recognise it later, for example Weekly interview. "
    "Accepting "
    "saves the explicit custom choices to your Auphonic account without uploading recordings. Cancel creates "
    "no preset.";
const char* const APPLY_QUESTION =
    "Apply the processing and output overrides currently selected on this tab too? Choose Yes to rename and "
    "apply them, No to rename only, or Cancel to make no changes.";

// A change that failed or was cancelled may still have reached the service
// (a rename done before its settings were refused, a delete that went through
// while the user cancelled): the lists are reloaded quietly to show what the
// service holds now, leaving the reported message and the focus alone.
void reload_after_failed_change(SectionHost& host, PresetSection section) {
    host.load_all_presets(section, std::nullopt, true);
}

}  // namespace

PresetActions::PresetActions(SectionHost& host, const PresetArea& area, PresetSection section,
                             std::function<TabSettings()> settings)
    : host_(host), area_(area), section_(section), settings_(std::move(settings)) {
    // These handlers capture this, which is why the class cannot be copied: a copy would have no
    // bindings of its own.
    area_.actions->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { show_preset_menu(area_.actions); });
    area_.choice->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { on_preset_key(event); });
    area_.choice->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { show_preset_menu(area_.choice); });
}

void PresetActions::on_preset_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
        on_delete_preset();
    } else if (key == WXK_WINDOWS_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)) {
        show_preset_menu(area_.choice);
    } else {
        // Passes other keys, such as the arrows, on to the control; without this the presets could
        // not be browsed from the keyboard.
        event.Skip();
    }
}

void PresetActions::show_preset_menu(wxWindow* from) {
    wxMenu menu;
    menu.Append(wxID_EDIT, "Edit selected preset...");
    menu.Append(wxID_DELETE, "Delete selected preset...");
    platform::name_popup_menu(menu, "Preset actions");
    // Waits until the menu closes and returns the chosen id, so a flow starts only when the menu
    // is gone. A dismissed menu matches neither branch and just returns the focus.
    const int chosen = from->GetPopupMenuSelectionFromUser(menu);
    if (chosen == wxID_EDIT) {
        on_edit_preset();
    } else if (chosen == wxID_DELETE) {
        on_delete_preset();
    }
    area_.choice->SetFocus();
}

std::optional<PresetRecord> PresetActions::selected_preset(const std::string& action) {
    const PresetRecord* entry = area_.choice->selected_entry();
    // The manual entry has no uuid and is refused like a missing selection. The result is a copy,
    // so it stays valid if the choice's entries are replaced later in the flow.
    if (entry && !entry->uuid.empty()) return *entry;
    host_.set_status("Choose a saved Auphonic preset before using " + action + ".", true);
    area_.choice->SetFocus();
    return std::nullopt;
}

void PresetActions::on_edit_preset() {
    const std::optional<PresetRecord> preset = selected_preset("edit");
    if (!preset) return;
    std::optional<std::string> typed;
    {
        // The inner block destroys the name dialog before the next question opens.
        PresetNameDialog dialog(&host_.window(), EDIT_TITLE, "Enter the new preset name.",
                                preset->preset_name, EDIT_NAME_HELP, host_.prompts());
        typed = dialog.values();
    }
    if (!typed) {
        area_.choice->SetFocus();
        return;
    }
    const std::string new_name = trimmed(*typed);
    // The name is trimmed first, so one made only of spaces is refused too.
    if (new_name.empty()) {
        host_.set_status("Enter a preset name before saving changes.", true);
        return;
    }
    const Prompts::Answer apply = host_.prompts().message_box(&host_.window(), APPLY_QUESTION, EDIT_TITLE,
                                                              Prompts::Style::yes_no_cancel);
    // No goes on with the rename alone; Cancel and any other answer change nothing.
    if (apply != Prompts::Answer::yes && apply != Prompts::Answer::no) {
        area_.choice->SetFocus();
        return;
    }
    // Only the final mix and output of a multitrack page; never its tracks.
    TabSettings written;
    // After No, `written` keeps its default values. After Yes, the page's choices are read here,
    // before the worker starts, and it receives a fixed copy.
    if (apply == Prompts::Answer::yes) written = settings_();
    std::shared_ptr<AuphonicClient> service = host_.client_or_report();
    if (!service) return;

    // The callbacks and the reload below use these locals, so they do not depend on this object.
    SectionHost& host = host_;
    const PresetSection section = section_;
    const auto done = host.run_short(
        "Updating preset",
        [service, uuid = preset->uuid, old_name = preset->preset_name, new_name, written](
            const CancelFlag&, const ProgressUpdate& update) {
            update("Updating preset " + old_name + ".");
            return std::any(service->update_preset(uuid, new_name, written.algorithms, written.output));
        },
        [&host, section, uuid = preset->uuid, new_name](const std::any&) {
            host.set_status("Updated preset " + new_name + ". Refreshing presets.");
            // The uuid stays the same through a rename, so it finds the preset again under its new
            // name.
            host.load_all_presets(section, uuid);
        });
    if (!done) reload_after_failed_change(host, section);
}

void PresetActions::on_delete_preset() {
    const std::optional<PresetRecord> preset = selected_preset("delete");
    if (!preset) return;
    const Prompts::Answer answer = host_.prompts().message_box(
        &host_.window(), "Delete the Auphonic preset " + preset->preset_name + "? This cannot be undone.",
        "Confirm preset deletion", Prompts::Style::warning_yes_no);
    if (answer != Prompts::Answer::yes) {
        area_.choice->SetFocus();
        return;
    }
    // The neighbour to select next is worked out now, while the entries still include the preset.
    // GetSelection gives -1 when nothing is selected, and position 0 is used instead.
    const int position = area_.choice->GetSelection();
    const std::optional<std::string> next =
        preset_after_deletion(area_.choice->entries(), position < 0 ? 0 : static_cast<std::size_t>(position));
    std::shared_ptr<AuphonicClient> service = host_.client_or_report();
    if (!service) return;

    SectionHost& host = host_;
    const PresetSection section = section_;
    const auto done = host.run_short(
        "Deleting preset",
        [service, uuid = preset->uuid, name = preset->preset_name](const CancelFlag&,
                                                                   const ProgressUpdate& update) {
            update("Deleting preset " + name + ".");
            service->delete_preset(uuid);
            // A worker has to return some value; this one carries no information, and the callback
            // ignores it.
            return std::any(true);
        },
        [&host, section, name = preset->preset_name, next](const std::any&) {
            host.set_status("Deleted preset " + name + ". Refreshing presets.");
            host.load_all_presets(section, next.value_or(std::string()));
        });
    if (!done) reload_after_failed_change(host, section);
}

void save_tab_as_preset(SectionHost& host, const TabSettings& settings,
                        const std::optional<std::vector<Track>>& tracks) {
    // Whether `tracks` is set decides the kind, not how many it holds. The same test picks the
    // section below, so the wording and the reloaded section agree.
    const std::string kind = tracks ? "multitrack" : "singletrack";
    std::optional<std::string> typed;
    {
        PresetNameDialog dialog(&host.window(), "Save " + kind + " preset",
                                "Enter a name for the new " + kind + " preset.", "", SAVE_NAME_HELP,
                                host.prompts());
        typed = dialog.values();
    }
    // Unlike a blank name, which is reported, a cancelled dialog ends the flow silently.
    if (!typed) return;
    const std::string name = trimmed(*typed);
    if (name.empty()) {
        host.set_status("Enter a preset name before saving.", true);
        return;
    }
    std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;
    const PresetSection section = tracks ? PresetSection::multitrack : PresetSection::singletrack;
    host.run_short(
        "Save " + kind + " preset",
        [service, kind, name, settings, tracks](const CancelFlag&, const ProgressUpdate& update) {
            update("Saving " + kind + " preset " + name + " to Auphonic.");
            return std::any(service->create_preset(name, settings.algorithms, settings.output, tracks));
        },
        [&host, kind, name, section](const std::any& result) {
            // The worker's result must hold an nlohmann::json, or any_cast throws. Casting to a
            // reference avoids copying it.
            const auto& data = std::any_cast<const nlohmann::json&>(result);
            std::optional<std::string> uuid;
            // The tests run from left to right: the key is looked up only in an object and read
            // only as a string. If one fails, `uuid` stays unset and the lists are still reloaded,
            // with no preset named for selection.
            if (data.is_object() && data.contains("uuid") && data["uuid"].is_string())
                uuid = data["uuid"].get<std::string>();
            host.set_status("Saved " + kind + " preset " + name + ". Refreshing presets.");
            host.load_all_presets(section, uuid);
        });
}

}  // namespace tarnwick
