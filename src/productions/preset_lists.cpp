/*
 * Builds the preset controls of the three production pages, loads the presets from the service and
 * spreads them over the pages' lists. A load takes one of two paths: at start-up a detached thread
 * fetches quietly and queues its outcome on the window, otherwise run_short does the fetching.
 * Both end in apply_loaded_presets, which replaces the lists while passing on what was selected. A
 * generation counter and the API key captured at the start let a start-up outcome be dropped when
 * a later load or another key has overtaken it.
 */
#include "productions/preset_lists.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <any>
#include <array>
#include <memory>
#include <mutex>
#include <thread>

#include "app/main_frame.h"
#include "app/progress_dialog.h"
#include "productions/preset_area.h"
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

// Compared as text with the current status, to tell whether another message has appeared before
// the start-up load finishes.
constexpr const char* READY = "Ready.";

// The result can be null, so callers test it before use.
PresetChoice* choice_of(const MainFrame& frame, PresetSection section) {
    switch (section) {
        case PresetSection::singletrack:
            return frame.single_results;
        case PresetSection::batch:
            return frame.batch_results;
        case PresetSection::multitrack:
            return frame.multi_results;
    }
    return frame.single_results;
}

// Returns a copy, so the record stays usable after set_entries replaces the list; empty when there
// is no choice or nothing is selected.
std::optional<PresetRecord> selected_of(const PresetChoice* choice) {
    const PresetRecord* entry = choice ? choice->selected_entry() : nullptr;
    return entry ? std::optional<PresetRecord>(*entry) : std::nullopt;
}

// The outcome of a quiet start-up load, carried from its thread to the GUI
// thread by value.
struct StartupOutcome {
    std::vector<PresetRecord> presets;
    // When set, the load failed and `presets` is not used.
    std::optional<std::string> error;
};

// Runs on the GUI thread through CallAfter. An outcome that is no longer current is dropped
// without a word, its error included: if this load began as generation 1 and the user has
// refreshed since, the check is given 1 against 2.
void complete_startup_load(MainFrame& frame, const StartupOutcome& outcome, int generation,
                           const std::optional<std::string>& key) {
    if (frame.IsBeingDeleted()) return;
    if (!startup_load_is_current(generation, frame._preset_load_generation, key, frame.api_key)) return;
    if (outcome.error) {
        frame.set_status(*outcome.error, true);
        return;
    }
    apply_loaded_presets(frame, outcome.presets, PresetTarget::singletrack, std::nullopt, true);
}

// Where the loader's thread hands its outcome to the GUI thread. The window
// closes it, under the lock, as it is destroyed; the thread queues the
// completion on the window only under the same lock. So the queueing never
// meets a window (or an application) that is gone, and a completion already
// queued is discarded with the window's pending events.
struct StartupHandback {
    std::mutex mutex;
    // Null once the window is being destroyed; read and written under `mutex` after the thread has
    // started.
    MainFrame* frame = nullptr;
};

void start_startup_load(MainFrame& frame, std::shared_ptr<AuphonicClient> service, int generation,
                        std::optional<std::string> key) {
    // Shared by the destroy handler and the thread, since either may outlast the other.
    auto handback = std::make_shared<StartupHandback>();
    handback->frame = &frame;
    frame.Bind(wxEVT_DESTROY,
               [handback, window = static_cast<wxWindow*>(&frame)](wxWindowDestroyEvent& event) {
                   // Destroy events of child windows propagate up to the frame as well; only the
                   // frame's own may close the handback.
                   if (event.GetEventObject() == window) {
                       std::lock_guard lock(handback->mutex);
                       handback->frame = nullptr;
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
        // Taken only after the fetch, so closing the window never waits for the network, just for
        // the short queueing step.
        std::lock_guard lock(handback->mutex);
        MainFrame* frame = handback->frame;
        if (frame == nullptr) return;  // the window is gone: the result is dropped
        frame->CallAfter([frame, outcome = std::move(outcome), generation, key] {
            complete_startup_load(*frame, outcome, generation, key);
        });
    }).detach();
}

}  // namespace

void build_preset_areas(MainFrame& frame) {
    // The double pointers are addresses of the frame's own members, which the loop below fills
    // with the controls it creates.
    struct Page {
        PresetSection section;
        wxScrolledWindow* page;
        PresetChoice** choice;
        wxButton** refresh;
        wxButton** actions;
        // A pointer to member, so that the callback reads the page's output at the moment it is
        // asked and not as it was during building.
        std::optional<nlohmann::json> MainFrame::*output;
    };
    const std::array<Page, PRESET_SECTION_COUNT> pages{{
        {PresetSection::singletrack, frame.single_page, &frame.single_results,
         &frame.refresh_singletrack_presets, &frame.singletrack_preset_actions, &MainFrame::single_output},
        {PresetSection::batch, frame.batch_page, &frame.batch_results, &frame.refresh_batch_presets,
         &frame.batch_preset_actions, &MainFrame::batch_output},
        {PresetSection::multitrack, frame.multi_page, &frame.multi_results, &frame.refresh_multitrack_presets,
         &frame.multitrack_preset_actions, &MainFrame::multi_output},
    }};
    for (const Page& page : pages) {
        // The callbacks outlive `pages`, so they capture copies of the owner, output and section
        // and never a reference to `page`.
        MainFrame* owner = &frame;
        const auto output = page.output;
        PresetArea area = add_preset_area(page.page, page.page->GetSizer(), page.section,
                                          [owner, output] { return (owner->*output).has_value(); });
        *page.choice = area.choice;
        *page.refresh = area.refresh;
        *page.actions = area.actions;
        const PresetSection section = page.section;
        area.refresh->Bind(wxEVT_BUTTON,
                           [owner, section](wxCommandEvent&) { owner->load_all_presets(section); });
    }
}

// A start-up load without a key ends here silently, before the generation changes. Any other load
// goes on to ask for the client, and a failure there is shown in the status.
void load_all_presets(MainFrame& frame, PresetTarget target, const std::optional<std::string>& select_uuid,
                      bool startup) {
    if (startup && (frame.IsBeingDeleted() || !frame.api_key)) return;
    // Raised for manual loads too and before the client is requested, so even a reload that fails
    // at that point overtakes a start-up load still under way.
    const int generation = ++frame._preset_load_generation;
    const std::optional<std::string> key = frame.api_key;

    std::shared_ptr<AuphonicClient> service;
    try {
        service = frame.client();
    } catch (...) {
        frame.set_status(error_message(std::current_exception()), true);
        return;
    }

    if (startup) {
        start_startup_load(frame, std::move(service), generation, key);
        return;
    }
    // The first function does the fetching and touches no control; the second receives its result
    // and updates the window. The any_cast must name exactly the type stored by the first, or it
    // throws.
    frame.run_short(
        "Loading presets",
        [service](const CancelFlag&, const ProgressUpdate& update) {
            update("Loading singletrack and multitrack presets from Auphonic.");
            return std::any(service->all_presets());
        },
        [&frame, target, select_uuid](const std::any& result) {
            apply_loaded_presets(frame, std::any_cast<const std::vector<PresetRecord>&>(result), target,
                                 select_uuid, false);
        });
}

void apply_loaded_presets(MainFrame& frame, const std::vector<PresetRecord>& presets, PresetTarget target,
                          const std::optional<std::string>& select_uuid, bool startup) {
    // The selections are read before any list is replaced, because set_entries below takes both
    // new entries and a new selection. A section without a choice keeps an empty uuid.
    std::array<std::string, PRESET_SECTION_COUNT> selected;
    for (std::size_t index = 0; index < PRESET_SECTION_COUNT; ++index) {
        const PresetChoice* choice = choice_of(frame, static_cast<PresetSection>(index));
        if (choice) selected[index] = choice->selected_uuid();
    }
    AppliedPresetLists applied = apply_preset_list(presets, selected, target, select_uuid);
    frame.single_presets = std::move(applied.single_presets);
    frame.multi_presets = std::move(applied.multi_presets);
    // The index doubles as the PresetSection value, so `selected`, `applied.choices` and the
    // enumerators must keep the same order.
    for (std::size_t index = 0; index < PRESET_SECTION_COUNT; ++index) {
        PresetChoice* choice = choice_of(frame, static_cast<PresetSection>(index));
        if (choice)
            choice->set_entries(std::move(applied.choices[index].entries), applied.choices[index].selection);
    }
    if (startup) {
        // A message that arrived meanwhile (an action's error, say) matters more.
        if (frame.status_message == READY) frame.set_status(applied.message, false, false);
        // A start-up load stops here and so never moves the focus.
        return;
    }
    frame.set_status(applied.message);
    // A reload started from a dialog that is still open (Options, after a key
    // was saved) must not pull the focus into the window behind it.
    if (modal_dialog_open()) return;
    if (PresetChoice* choice = choice_of(frame, target)) choice->SetFocus();
}

// Covers the singletrack and multitrack pages only; the batch page has its own selection, read by
// chosen_batch_preset.
std::optional<PresetRecord> chosen_preset(const MainFrame& frame, bool multitrack) {
    return selected_of(multitrack ? frame.multi_results : frame.single_results);
}

std::optional<PresetRecord> chosen_batch_preset(const MainFrame& frame) {
    return selected_of(frame.batch_results);
}

}  // namespace tarnwick
