/*
 * Shows message boxes, file and folder choosers and ready-made dialogs modally, each through
 * open_in_turn, so that none of them opens while another program is active. The choosers share
 * show_chooser, which also brings the window they came from back to the front. A dialog that is
 * dismissed because the program is closing gives the same result as one the user cancelled, so
 * callers need no separate case for it.
 */
#include "ui/wx_prompts.h"

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "base/utf8_path.h"
#include "ui/message_box.h"
#include "ui/naming.h"
#include "ui/window_gate.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// Goes through UTF-8 on both sides, so that names outside the local character set survive the
// conversion.
std::filesystem::path to_path(const wxString& text) {
    return path_from_utf8(utf8(text));
}

// The toolkit's choosers, brought to the front when shown like our own
// dialogs, so that the screen reader presents them.
int show_chooser(wxDialog& chooser) {
    // The chooser is captured by reference, which holds because open_in_turn returns only after
    // the chooser has closed or been given up. wxID_CANCEL as the dismissed result makes callers
    // treat a closing program as no choice.
    const int result = open_in_turn(
        waiting_chooser_note(chooser.GetTitle().utf8_string()),
        [&chooser] {
            raise_when_shown(&chooser);
            return chooser.ShowModal();
        },
        wxID_CANCEL);
    // Without a window manager nothing makes the window the chooser came from
    // active again, and the screen reader presents only the active window:
    // a message about the choice would go unheard.
    if (wxWindow* parent = chooser.GetParent()) {
        // A hidden top-level window is left alone.
        if (wxWindow* top = wxGetTopLevelParent(parent); top && top->IsShown()) top->Raise();
    }
    return result;
}

}  // namespace

// Turns the style into buttons and an icon, shows the box in its turn and translates the button id
// into an Answer. With warning_yes_no, for example, the box has yes and no buttons and a warning
// icon, and wxID_YES comes back as Answer::yes.
Prompts::Answer WxPrompts::message_box(wxWindow* parent, const std::string& message,
                                       const std::string& caption, Style style) {
    using Buttons = MessageBox::Buttons;
    using Icon = MessageBox::Icon;
    // These defaults are the plain information box; the cases below change only what differs from
    // it, so information_yes_no keeps this icon.
    Buttons buttons = Buttons::ok;
    Icon icon = Icon::information;
    switch (style) {
        case Style::information:
            break;
        case Style::warning:
            icon = Icon::warning;
            break;
        case Style::error:
            icon = Icon::error;
            break;
        case Style::yes_no:
            buttons = Buttons::yes_no;
            icon = Icon::question;
            break;
        case Style::warning_yes_no:
            buttons = Buttons::yes_no;
            icon = Icon::warning;
            break;
        case Style::information_yes_no:
            buttons = Buttons::yes_no;
            break;
        case Style::ok_cancel:
            buttons = Buttons::ok_cancel;
            icon = Icon::question;
            break;
        case Style::yes_no_cancel:
            buttons = Buttons::yes_no_cancel;
            icon = Icon::question;
            break;
    }
    // Every box that offers a choice counts as a question, ok_cancel included. A plain OK box
    // captioned "Batch report" is noted as "The batch report is ready. Switch to Tarnwick to read
    // it."
    const bool question = buttons != Buttons::ok;
    // Not opened in front of another program's window; a program that
    // closes meanwhile dismisses it, so nothing asked is answered for the user.
    const int answer = open_in_turn(
        question ? waiting_question_note(caption) : waiting_window_note(caption),
        [&] {
            MessageBox box(parent, message, caption, buttons, icon);
            return box.ShowModal();
        },
        MessageBox::dismiss_id(buttons));
    switch (answer) {
        case wxID_YES:
            return Answer::yes;
        case wxID_NO:
            return Answer::no;
        case wxID_OK:
            return Answer::ok;
        default:
            // A yes/no box has no cancel among its answers, so any other id counts as no. For the
            // remaining styles it is a cancel, even for a box with only an OK button.
            return buttons == Buttons::yes_no ? Answer::no : Answer::cancel;
    }
}

std::optional<std::filesystem::path> WxPrompts::save_file(wxWindow* parent, const std::string& title,
                                                          const std::filesystem::path& folder,
                                                          const std::string& proposed_name,
                                                          const std::string& wildcard) {
    // Without wxFD_OVERWRITE_PROMPT the chooser does not ask about replacing a file, so the
    // returned path may name one that exists.
    wxFileDialog dialog(parent, wx(title), wx(folder.string()), wx(proposed_name),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wx(wildcard),
                        wxFD_SAVE);
    if (show_chooser(dialog) != wxID_OK) return std::nullopt;
    return to_path(dialog.GetPath());
}

std::optional<std::filesystem::path> WxPrompts::open_file(wxWindow* parent, const std::string& title,
                                                          const std::filesystem::path& folder,
                                                          const std::string& wildcard) {
    wxFileDialog dialog(parent, wx(title), wx(folder.string()), wxString(),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wx(wildcard),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (show_chooser(dialog) != wxID_OK) return std::nullopt;
    return to_path(dialog.GetPath());
}

std::optional<std::vector<std::filesystem::path>> WxPrompts::open_files(wxWindow* parent,
                                                                        const std::string& title,
                                                                        const std::filesystem::path& folder,
                                                                        const std::string& wildcard) {
    wxFileDialog dialog(parent, wx(title), wx(folder.string()), wxString(),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wx(wildcard),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (show_chooser(dialog) != wxID_OK) return std::nullopt;
    wxArrayString chosen;
    // With wxFD_MULTIPLE the selection has to be read with GetPaths; GetPath serves single choices
    // only.
    dialog.GetPaths(chosen);
    std::vector<std::filesystem::path> paths;
    for (const wxString& path : chosen) paths.push_back(to_path(path));
    // An accepted choice is always a list; std::nullopt is kept for a cancelled one.
    return paths;
}

std::optional<std::filesystem::path> WxPrompts::choose_folder(wxWindow* parent, const std::string& title,
                                                              const std::filesystem::path& folder) {
    // Only an existing folder can be chosen: a mistyped name never becomes a
    // setting that later downloads create silently.
    wxDirDialog dialog(parent, wx(title), wx(folder.string()), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (show_chooser(dialog) != wxID_OK) return std::nullopt;
    return to_path(dialog.GetPath());
}

// Unlike show_chooser, this neither raises the dialog nor brings its parent forward afterwards.
// The dialog stays the caller's, and wxID_CANCEL may mean that it was never shown.
int WxPrompts::show_modal(wxDialog& dialog) {
    return open_in_turn(
        waiting_window_note(dialog.GetTitle().utf8_string()), [&dialog] { return dialog.ShowModal(); },
        wxID_CANCEL);
}

}  // namespace tarnwick
