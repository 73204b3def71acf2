// The Command Centre's view of the main window: every action as a command,
// and running the chosen one once the Centre has closed.
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "app/main_frame.h"
#include "dialogs/command_centre.h"
#include "help/keyboard_map.h"
#include "sections/status_area.h"
#include "ui/context_help.h"
#include "ui/focus_return.h"
#include "ui/naming.h"

namespace tarnwick {

// Joins the Alt letters, looked up page by page, with the section numbers and a fixed set of
// entries. The actions capture `this`, so the list must not outlive the window.
std::vector<Command> MainFrame::collect_commands() {
    std::vector<Command> commands;
    for (const MainShortcut& row : MAIN_SHORTCUTS) {
        const char letter = row.letter;
        std::array<wxWindow*, SECTION_COUNT> targets{};
        // A slot stays null where the letter does not apply or reaches no control on that page.
        for (int page = 0; page < int(SECTION_COUNT); ++page) {
            if (main_shortcut_applies(letter, page))
                targets[std::size_t(page)] = shortcut_target_on(letter, page);
        }
        // One control shared by every page becomes a single General entry. A gap or a different
        // control on any page gives one entry per page instead: targets A, A, none, A make three
        // entries.
        const bool general =
            targets[0] != nullptr &&
            std::all_of(targets.begin(), targets.end(), [&](wxWindow* t) { return t == targets[0]; });
        // The action keeps the letter and page, not the control, so the target is looked up again
        // when the command runs. IsShown() reads the control's own flag, so a control on a page
        // that is not selected can still be listed as available.
        auto command_for = [&](wxWindow* target, const std::string& category, std::optional<int> page) {
            commands.emplace_back(
                target->GetName().utf8_string(), alt_shortcut_text(letter), category,
                [this, letter, page] { run_page_command(letter, page); },
                target->IsEnabled() && target->IsShown());
        };
        if (general) {
            command_for(targets[0], "General", std::nullopt);
            continue;
        }
        for (int page = 0; page < int(SECTION_COUNT); ++page) {
            if (wxWindow* target = targets[std::size_t(page)]) {
                command_for(target, notebook_->GetPageText(std::size_t(page)).utf8_string(), page);
            }
        }
    }

    for (const SectionShortcut& section : SECTION_SHORTCUTS) {
        // Sections are numbered from 1 and notebook pages from 0, so Control+3 selects page 2.
        const int page = section.number - 1;
        commands.push_back({std::string("Go to ") + section.section,
                            "Control+" + std::to_string(section.number), "Navigation",
                            [this, page] { select_section(page); }});
    }

    commands.push_back(
        {"Available outputs", "F6", "Navigation", [this] { status_area_->outputs_list()->SetFocus(); }});
    commands.push_back(
        {"Return to previous page control", "Control+F6", "Navigation", [this] { return_from_outputs(); }});
    commands.push_back({"Preferences", "Control+Comma", "General", [this] { on_options(); }, true,
                        "options api key folder"});
    commands.push_back({"Check unfinished productions", "Alt+O, then U", "General",
                        [this] { on_check_unfinished(); }, true, "recover resume interrupted journal"});
    commands.push_back({"User Guide", "F1", "Help", [this] { open_user_guide(this, prompts()); }});
    commands.push_back({"Check for updates", "Alt+H, then D", "Help", [this] { on_check_updates(); }, true,
                        "update repair reinstall"});
    commands.push_back({"Account information", "Control+Shift+I", "Account",
                        [this] { on_account_information(); }, true, "credits time allowance renewal"});
    // Runs after the focus is back where the user was before the Centre opened.
    commands.push_back({"Help for the previous control", "Shift+F1; Control+F1", "Help",
                        [] { show_help(wxWindow::FindFocus()); }, true, "context help"});
    commands.push_back(
        {"About Tarnwick", "Alt+H, then A", "Help", [this] { on_about(); }, true, "version build"});
    return commands;
}

void MainFrame::on_command_centre() {
    if (!takes_main_keys()) return;
    FocusReturn focus(notebook_);
    std::function<void()> action;
    {
        // The dialog is destroyed at the end of this block, before the focus moves and the command
        // runs. The action is therefore copied out rather than reached through the dialog later.
        CommandCentreDialog dialog(this, collect_commands());
        const int result = prompts().show_modal(dialog);
        if (result == wxID_OK && dialog.selected_command() != nullptr)
            action = dialog.selected_command()->action;
    }
    // The command acts as its key would, from where the user was.
    focus.restore();
    // Without a chosen command the function is empty, and the focus has already gone back.
    if (!action) return;
    // Page, control and text state are taken after the focus is restored, so they describe the
    // user's place and not the dialog. The weak reference becomes null if the command destroys the
    // control.
    const int page = notebook_->GetSelection();
    const wxWeakRef<wxWindow> where(FindFocus());
    const TextState text = noted_text_state(where.get());
    // A refusal left over from an earlier action must not move the user. If the count is 5 before
    // and after, the command asked nothing and the flag is ignored; if it goes from 5 to 6, the
    // flag belongs to this command.
    const std::size_t answered = prompts_->answered();
    action();
    // A command whose last question was declined has done nothing but show
    // its page: the user goes back to where they were.
    if (prompts_->answered() != answered && prompts_->last_declined()) {
        // The page comes first, because a control on a hidden page cannot usefully take the focus.
        if (notebook_->GetSelection() != page) notebook_->SetSelection(std::size_t(page));
        _restore_focus(where.get(), text.selection, text.insertion_point);
    }
}

}  // namespace tarnwick
