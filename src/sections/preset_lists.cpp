#include "sections/preset_lists.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <any>
#include <array>
#include <memory>
#include <thread>

#include "app/progress_dialog.h"
#include "sections/preset_area.h"
#include "sections/section_host.h"
#include "sections/session.h"
#include "service/auphonic_client.h"
#include "service/auphonic_error.h"

namespace tarnwick {

namespace {

// Whether a modal dialog stands in front of the main window.
bool modal_dialog_open() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && dialog->IsModal()) return true;
    }
    return false;
}

constexpr const char* READY = "Ready.";

// The outcome of a quiet start-up load, carried from its thread to the GUI
// thread by value.
struct StartupOutcome {
    std::vector<PresetRecord> presets;
    std::optional<std::string> error;
};

// The host lives as long as its window; `guard` tells whether that still stands.
void complete_startup_load(wxWeakRef<wxWindow>* guard, SectionHost* host, const StartupOutcome& outcome,
                           int generation, const std::optional<std::string>& key) {
    const std::unique_ptr<wxWeakRef<wxWindow>> owned(guard);
    wxWindow* window = owned->get();
    if (window == nullptr || window->IsBeingDeleted()) return;
    const Session& session = host->session();
    if (!startup_load_is_current(generation, session.preset_load_generation, key, session.api_key)) return;
    if (outcome.error) {
        host->set_status(*outcome.error, true);
        return;
    }
    apply_loaded_presets(*host, outcome.presets, PresetTarget::singletrack, std::nullopt, true);
}

void start_startup_load(SectionHost& host, std::shared_ptr<AuphonicClient> service, int generation,
                        std::optional<std::string> key) {
    // The weak reference is made, read and destroyed on the GUI thread only
    // (its tracking list is not thread-safe); the thread merely carries the
    // pointer. When the application is already gone it is left behind rather
    // than touched from the wrong thread.
    auto* guard = new wxWeakRef<wxWindow>(&host.window());
    SectionHost* target = &host;
    std::thread([service = std::move(service), guard, target, generation, key = std::move(key)] {
        StartupOutcome outcome;
        try {
            outcome.presets = service->all_presets();
        } catch (...) {
            outcome.error = error_message(std::current_exception());
        }
        wxAppConsole* app = wxTheApp;
        if (app == nullptr) return;  // shutting down: the result is dropped
        app->CallAfter([guard, target, outcome, generation, key] {
            complete_startup_load(guard, target, outcome, generation, key);
        });
    }).detach();
}

}  // namespace

void load_all_presets(SectionHost& host, PresetTarget target, const std::optional<std::string>& select_uuid,
                      bool startup) {
    Session& session = host.session();
    if (startup && (host.window().IsBeingDeleted() || !session.api_key)) return;
    const int generation = ++session.preset_load_generation;
    const std::optional<std::string> key = session.api_key;

    std::shared_ptr<AuphonicClient> service;
    try {
        service = host.client();
    } catch (...) {
        host.set_status(error_message(std::current_exception()), true);
        return;
    }

    if (startup) {
        start_startup_load(host, std::move(service), generation, key);
        return;
    }
    host.run_short(
        "Loading presets",
        [service](const CancelFlag&, const ProgressUpdate& update) {
            update("Loading singletrack and multitrack presets from Auphonic.");
            return std::any(service->all_presets());
        },
        [&host, target, select_uuid](const std::any& result) {
            apply_loaded_presets(host, std::any_cast<const std::vector<PresetRecord>&>(result), target,
                                 select_uuid, false);
        });
}

void apply_loaded_presets(SectionHost& host, const std::vector<PresetRecord>& presets, PresetTarget target,
                          const std::optional<std::string>& select_uuid, bool startup) {
    std::array<std::string, PRESET_SECTION_COUNT> selected;
    for (std::size_t index = 0; index < PRESET_SECTION_COUNT; ++index) {
        const PresetChoice* choice = host.preset_choice(static_cast<PresetSection>(index));
        if (choice) selected[index] = choice->selected_uuid();
    }
    AppliedPresetLists applied = apply_preset_list(presets, selected, target, select_uuid);
    host.session().single_presets = std::move(applied.single_presets);
    host.session().multi_presets = std::move(applied.multi_presets);
    for (std::size_t index = 0; index < PRESET_SECTION_COUNT; ++index) {
        PresetChoice* choice = host.preset_choice(static_cast<PresetSection>(index));
        if (choice)
            choice->set_entries(std::move(applied.choices[index].entries), applied.choices[index].selection);
    }
    if (startup) {
        // A message that arrived meanwhile (an action's error, say) matters more.
        if (host.status_message() == READY) host.set_status(applied.message, false, false);
        return;
    }
    host.set_status(applied.message);
    // A reload started from a dialog that is still open (Options, after a key
    // was saved) must not pull the focus into the window behind it.
    if (modal_dialog_open()) return;
    if (PresetChoice* choice = host.preset_choice(target)) choice->SetFocus();
}

}  // namespace tarnwick
