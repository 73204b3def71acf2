#include "sections/preset_lists.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <any>
#include <array>
#include <memory>
#include <mutex>
#include <thread>

#include "base/auphonic_error.h"
#include "sections/preset_area.h"
#include "service/auphonic_client.h"
#include "ui/modal_state.h"
#include "ui/progress_dialog.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick {

namespace {

constexpr const char* READY = "Ready.";

// The outcome of a quiet start-up load, carried from its thread to the GUI
// thread by value.
struct StartupOutcome {
    std::vector<PresetRecord> presets;
    std::optional<std::string> error;
};

void complete_startup_load(SectionHost& host, const StartupOutcome& outcome, int generation,
                           const std::optional<std::string>& key) {
    if (host.window().IsBeingDeleted()) return;
    const Session& session = host.session();
    if (!startup_load_is_current(generation, session.preset_load_generation, key, session.api_key)) return;
    if (outcome.error) {
        host.set_status(*outcome.error, true);
        return;
    }
    apply_loaded_presets(host, outcome.presets, PresetTarget::singletrack, std::nullopt, true);
}

// Where the loader's thread hands its outcome to the GUI thread. The window
// closes it, under the lock, as it is destroyed; the thread queues the
// completion on the window only under the same lock. So the queueing never
// meets a window (or an application) that is gone, and a completion already
// queued is discarded with the window's pending events.
struct StartupHandback {
    std::mutex mutex;
    SectionHost* host = nullptr;
};

void start_startup_load(SectionHost& host, std::shared_ptr<AuphonicClient> service, int generation,
                        std::optional<std::string> key) {
    auto handback = std::make_shared<StartupHandback>();
    handback->host = &host;
    wxWindow* window = &host.window();
    window->Bind(wxEVT_DESTROY, [handback, window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window) {
            std::lock_guard lock(handback->mutex);
            handback->host = nullptr;
        }
        event.Skip();
    });
    std::thread([service = std::move(service), handback, generation, key = std::move(key)] {
        StartupOutcome outcome;
        try {
            outcome.presets = service->all_presets();
        } catch (...) {
            outcome.error = error_message(std::current_exception());
        }
        std::lock_guard lock(handback->mutex);
        SectionHost* host = handback->host;
        if (host == nullptr) return;  // the window is gone: the result is dropped
        host->window().CallAfter([host, outcome = std::move(outcome), generation, key] {
            complete_startup_load(*host, outcome, generation, key);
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

    std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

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
