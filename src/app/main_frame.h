#pragma once

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/answer_watch.h"
#include "app/unfinished_check.h"
#include "help/command_search.h"
#include "sections/section.h"
#include "ui/progress_dialog.h"
#include "ui/prompts.h"
#include "ui/section_host.h"
#include "ui/session.h"

class wxBookCtrlEvent;
class wxChildFocusEvent;
class wxKeyEvent;
class wxNotebook;
class wxPanel;

namespace tarnwick {

class HistoryPage;
class SingletrackPage;
class StatusArea;

// The program's only top-level window: a shell around the sections, the
// shared status and outputs area and the menus. Holds the session the
// sections share and is their host. Lives until the user closes it. GUI
// thread only.
class MainFrame : public wxFrame, public SectionHost {
public:
    // `auto_start` false keeps the window from taking focus or loading
    // anything by itself. `prompts` answers modal questions; nullptr uses the
    // real dialogs.
    explicit MainFrame(bool auto_start = true, std::unique_ptr<Prompts> prompts = nullptr);
    ~MainFrame() override;

    // SectionHost
    wxWindow& window() override { return *this; }
    Session& session() override { return session_; }
    Prompts& prompts() override { return *prompts_; }
    void set_status(const std::string& message, bool focus = false, bool announce = true) override;
    const std::string& status_message() const override;
    std::shared_ptr<AuphonicClient> client() override;
    std::optional<std::any> run_short(const std::string& title, Worker worker,
                                      const std::function<void(const std::any&)>& on_success = {},
                                      bool keep_partial = false) override;
    // Shows the record in the status area (StatusArea::show_production).
    void production_complete(const nlohmann::json& record, bool announce = true) override;
    void load_all_presets(PresetTarget target = PresetTarget::singletrack,
                          const std::optional<std::string>& select_uuid = std::nullopt,
                          bool startup = false) override;
    PresetChoice* preset_choice(PresetSection section) override;
    void clear_outputs() override;

    // The page of a section; the main window owns none of their controls.
    Section& section(SectionKind kind) const { return *sections_[std::size_t(kind)]; }
    SingletrackPage& singletrack() const { return *singletrack_; }
    HistoryPage& history() const { return *history_; }

    // The notebook of the sections and the shared area below it.
    wxNotebook* notebook() const { return notebook_; }
    StatusArea& status_area() const { return *status_area_; }

    // Shows the Options dialog modally, then gives the focus back to the
    // control that had it (or to the notebook).
    void on_options();
    // Help menu: the update flow, and the About box in the reading window.
    void on_check_updates();
    void on_about();
    // Fetches the account record and shows it in the account dialog.
    void on_account_information();
    // Options menu: checks the productions an earlier session left unfinished.
    void on_check_unfinished();

    // The keyboard map (app/main_keys.cpp).
    // Selects a valid page and gives the notebook (its tab) the focus.
    void select_section(int page);
    // The control the Alt letter reaches in the section now showing: the
    // section's own target, else the shared area's (D, J, U, E); nullptr when
    // the letter does nothing there.
    wxWindow* main_shortcut_target(char letter) const;
    // Clicks the letter's button, or focuses its other control; nothing while
    // a modal window is open, when the focus is in another window, or when
    // the target is missing, disabled or hidden.
    void on_main_shortcut(char letter);
    // Selects `page` first when given, then acts as on_main_shortcut.
    void run_page_command(char letter, std::optional<int> page = std::nullopt);
    // Back to the control last focused inside the sections (and its
    // section), or to the notebook when it is gone or unavailable.
    void return_from_outputs();

    // The Command Centre (app/main_commands.cpp).
    // Every action of the window, collected afresh with its current state.
    std::vector<Command> collect_commands();
    // Opens the Command Centre, gives the focus back and then runs the
    // chosen command.
    void on_command_centre();

private:
    void build_menus();
    void build_contents();
    void add_section(Section* page);
    void on_section_changed(wxBookCtrlEvent& event);
    void configure_button_contexts();
    void build_keyboard_map();
    // False while a modal window is open or the focus is in another window.
    bool takes_main_keys() const;
    wxWindow* shortcut_target_on(char letter, int page) const;
    void on_char_hook(wxKeyEvent& event);
    void on_child_focus(wxChildFocusEvent& event);
    // The sections show what the check left of an interrupted batch.
    void after_unfinished_check();
    // While a window waits for the user to come back, closing dismisses it
    // first (asking nothing on the user's behalf) and closes once it has gone.
    void on_close(wxCloseEvent& event);

    // Counts declined questions for the Command Centre.
    std::unique_ptr<AnswerWatch> prompts_;
    Session session_;
    UnfinishedCheck unfinished_{*this};
    wxPanel* panel_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    std::unique_ptr<StatusArea> status_area_;
    std::array<Section*, SECTION_COUNT> sections_{};
    SingletrackPage* singletrack_ = nullptr;
    HistoryPage* history_ = nullptr;
    bool auto_start_;
    // Shared by the menu items and the keyboard map.
    int command_centre_id_ = wxID_NONE;
    int account_id_ = wxID_NONE;
    // The last control focused inside the notebook, and the page then shown.
    wxWeakRef<wxWindow> outputs_return_control_;
    std::optional<int> outputs_return_page_;
    // The status a waiting window's note stood in for.
    std::string status_before_waiting_;
    wxTimer close_again_;
};

}  // namespace tarnwick
