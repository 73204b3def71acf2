#pragma once

#include <any>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "choices/preset_selection.h"
#include "ui/progress_dialog.h"
#include "ui/prompts.h"

class wxWindow;

namespace tarnwick {

class AuphonicClient;
class PresetChoice;
struct Session;

// What a section may ask of the window that holds it. The main window
// implements it; a section sees nothing else of that window, and tests can
// put a page in front of a host of their own. GUI thread only.
class SectionHost {
public:
    // The top-level window: the parent of the sections' dialogs. Outlives
    // every section.
    virtual wxWindow& window() = 0;
    // The state shared by all sections; lives as long as the host.
    virtual Session& session() = 0;
    virtual Prompts& prompts() = 0;

    // The only path to the status line; `focus` moves the focus to "Open
    // status report", `announce` hands the message to the screen reader.
    virtual void set_status(const std::string& message, bool focus = false, bool announce = true) = 0;
    virtual const std::string& status_message() const = 0;

    // A new service client for the saved key; every user action makes its
    // own. Without a key opens the Options dialog (modal) and then throws
    // AuphonicError asking the user to save a key.
    virtual std::shared_ptr<AuphonicClient> client() = 0;
    // client(), or nullptr once its failure is the status (with focus).
    std::shared_ptr<AuphonicClient> client_or_report();

    // Runs `worker` under a progress dialog. An error becomes the status (with
    // focus) and wins over a cancellation, which wins over a result unless
    // `keep_partial` lets a non-empty one through. Returns the result, or
    // nothing after an error or cancellation.
    virtual std::optional<std::any> run_short(const std::string& title, Worker worker,
                                              const std::function<void(const std::any&)>& on_success = {},
                                              bool keep_partial = false) = 0;

    // Shows a finished (or loaded) production in the outputs area, makes it
    // the current one, sets the status and moves the focus. `announce` false
    // sets the status without saying it, for a caller that opens a window
    // about the production at once (its message would be about another list).
    virtual void production_complete(const nlohmann::json& record, bool announce = true) = 0;

    // Loads the account's presets into every section's preset choice; see
    // sections/preset_lists.h.
    virtual void load_all_presets(PresetTarget target = PresetTarget::singletrack,
                                  const std::optional<std::string>& select_uuid = std::nullopt,
                                  bool startup = false) = 0;
    // The preset choice of `section`'s page; nullptr before it is built.
    virtual PresetChoice* preset_choice(PresetSection section) = 0;

    // Forgets the listed outputs and their production; a host that shows
    // them also empties its list and disables their download.
    virtual void clear_outputs();

protected:
    ~SectionHost() = default;
};

}  // namespace tarnwick
