// Naming, help texts and the select-on-focus behaviour of controls.
#include "ui/naming.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/cshelp.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "help/brief_help.h"
#include "help/help_tables.h"
#include "help/help_topics.h"
#include "platform/accessible_annotation.h"
#include "platform/window_role.h"
#include "ui/control_annotations.h"
#include "ui/window_gate.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// Kinds whose native accessible gets the name annotation.
bool takes_name_annotation(wxWindow* control) {
    return dynamic_cast<wxTextCtrl*>(control) || dynamic_cast<wxChoice*>(control) ||
           dynamic_cast<wxListBox*>(control) || dynamic_cast<wxListCtrl*>(control) ||
           dynamic_cast<wxDataViewCtrl*>(control) || dynamic_cast<wxBookCtrlBase*>(control) ||
           dynamic_cast<wxButton*>(control) || dynamic_cast<wxStaticText*>(control) ||
           dynamic_cast<wxGauge*>(control);
}

void clear_name_on_destroy(wxWindowDestroyEvent& event) {
    wxWindow* window = event.GetWindow();
    if (window != nullptr && window == event.GetEventObject()) {
        if (ControlAnnotations* record = find_annotations(window);
            record != nullptr && record->_accessible_name_hwnd) {
            try {
                platform::clear_window_accessible_name(*record->_accessible_name_hwnd);
            } catch (const std::exception& error) {
                wxLogError("Could not clear a control's accessible name: %s", error.what());
            }
            record->_accessible_name_hwnd.reset();
        }
    }
    event.Skip();
}

// Selects the whole text when the keyboard moves the focus here from another
// control of the same window; a click keeps the caret where the user put it,
// and a window that becomes active again (after a dialog or another program)
// keeps the selection it had. The selection is made once the focus event has
// been delivered: made inside it, the screen reader hears the selection
// before the focus and drops the field's name.
void select_on_focus(wxFocusEvent& event) {
    event.Skip();
    auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (text == nullptr || !text->IsEditable()) return;
    const wxWindow* previous = event.GetWindow();
    if (previous == nullptr || previous == text ||
        wxGetTopLevelParent(const_cast<wxWindow*>(previous)) != wxGetTopLevelParent(text))
        return;
    const wxMouseState mouse = wxGetMouseState();
    if (mouse.LeftIsDown() || mouse.RightIsDown()) return;
    text->CallAfter([text] {
        if (text->HasFocus()) text->SelectAll();
    });
}

// The screen reader reads the description on every focus change, so it gets
// the brief form; the whole text is one key away (Shift+F1).
void apply_brief_description(wxWindow* control, const std::string& brief) {
    try {
        platform::set_window_accessible_description(platform::accessible_handle(control), brief);
    } catch (const std::exception& error) {
        wxLogError("Could not set a control's accessible description: %s", error.what());
    }
}

void apply_help_text(wxWindow* control, const std::string& text) {
    // Without a help provider the toolkit drops help texts silently.
    if (wxHelpProvider::Get() == nullptr) delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    control->SetHelpText(wx(text));
    // The brief description goes first: GTK announces a new tooltip as a
    // change of the accessible description while the control has none of
    // its own, and a screen reader reads that change, the whole help text,
    // ahead of a window that opens with the focus on this control.
    apply_brief_description(control, brief_help(control->GetName().utf8_string(), text));
    control->SetToolTip(wx(text));
    annotations(control)._context_help_text = text;
}

}  // namespace

wxWindow* reliable_name(wxWindow* control, const std::string& accessible_name) {
    control->SetName(wx(accessible_name));
    const platform::NativeHandle handle = platform::accessible_handle(control);
    try {
        platform::set_window_accessible_name(handle, accessible_name);
    } catch (const std::exception& error) {
        wxLogError("Could not set a control's accessible name: %s", error.what());
        return control;
    }
    ControlAnnotations& record = annotations(control);
    if (!record._accessible_name_hwnd) {
        record._accessible_name_hwnd = handle;
        control->Bind(wxEVT_DESTROY, &clear_name_on_destroy);
    }
    return control;
}

wxWindow* name(wxWindow* control, const std::string& accessible_name, const std::string& help_text) {
    if (takes_name_annotation(control)) {
        reliable_name(control, accessible_name);
    } else {
        control->SetName(wx(accessible_name));
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(control); text != nullptr && text->IsEditable()) {
        ControlAnnotations& record = annotations(control);
        if (!record._select_on_focus_bound) {
            control->Bind(wxEVT_SET_FOCUS, &select_on_focus);
            record._select_on_focus_bound = true;
        }
    }
    std::string resolved = help_text;
    if (auto entry = control_help_for(accessible_name)) {
        resolved = *entry;
    } else if (auto button_entry = button_help_for(accessible_name)) {
        resolved = *button_entry;
    }
    if (!resolved.empty()) {
        apply_help_text(control, resolved);
    } else if (auto brief = brief_help_for(accessible_name)) {
        // Controls whose help is built on request still get a brief form.
        apply_brief_description(control, *brief);
    }
    return control;
}

wxTextCtrl* named_text_control(wxWindow* parent, const std::string& accessible_name,
                               const std::string& help_text, const wxString& value, long style,
                               const wxString& window_name) {
    // Created before the field: the native order of siblings follows creation,
    // and a screen reader that names a field from the text before it finds this.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    label->SetLabelText(wx(accessible_name) + ":");
    label->Hide();
    auto* field =
        new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                       window_name.empty() ? wxString(wxTextCtrlNameStr) : window_name);
    name(field, accessible_name, help_text);
    annotations(field)._field_label = label;
    return field;
}

void add_labeled(wxWindow* parent, wxSizer* sizer, const wxString& label, wxWindow* control) {
    ControlAnnotations& record = annotations(control);
    wxStaticText* field_label = record._field_label;
    if (field_label != nullptr) {
        field_label->SetLabel(label);
        field_label->Show();
    } else {
        field_label = new wxStaticText(parent, wxID_ANY, label);
        record._field_label = field_label;
    }
    sizer->Add(field_label, 0, wxTOP | wxLEFT | wxRIGHT, 5);
    sizer->Add(control, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

void set_context_help_text(wxWindow* control, const std::string& text) {
    apply_help_text(control, text);
}

wxChoice* set_choice_help(wxChoice* choice) {
    const std::string key = choice->GetName().utf8_string();
    const Topic* topic = find_topic(key);
    if (topic == nullptr) {
        wxLogError("No help topic is filed under the choice \"%s\".", wx(key));
        return choice;
    }
    apply_help_text(choice, topic->what);
    wxWeakRef<wxChoice> weak(choice);
    annotations(choice)._context_help_provider = [weak, key]() -> std::string {
        const std::string selected = weak ? weak->GetStringSelection().utf8_string() : std::string();
        return choice_help(key, selected);
    };
    return choice;
}

wxTextCtrl* set_preset_name_help(wxWindow* dialog, const std::string& help_text) {
    std::vector<wxWindow*> stack;
    for (wxWindow* child : dialog->GetChildren()) stack.push_back(child);
    while (!stack.empty()) {
        wxWindow* window = stack.back();
        stack.pop_back();
        if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return name(text, "Preset name", help_text);
        for (wxWindow* child : window->GetChildren()) stack.push_back(child);
    }
    throw std::logic_error("The preset-name dialogue has no text field.");
}

wxStdDialogButtonSizer* dialog_buttons(wxDialog* dialog, wxWindow* parent) {
    auto* sizer = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(parent, wxID_OK, "OK");
    auto* cancel = new wxButton(parent, wxID_CANCEL, "Cancel");
    name(ok, "OK");
    name(cancel, "Cancel");
    platform::show_caption_without_mnemonic(ok);
    platform::show_caption_without_mnemonic(cancel);
    sizer->AddButton(ok);
    sizer->AddButton(cancel);
    sizer->Realize();
    dialog->SetAffirmativeId(wxID_OK);
    dialog->SetEscapeId(wxID_CANCEL);
    // Enter in a field accepts the dialog, as users of every other dialog expect.
    ok->SetDefault();
    return sizer;
}

std::vector<long> selected_indices(wxWindow* list_control) {
    std::vector<long> indices;
    if (auto* list = dynamic_cast<wxListCtrl*>(list_control)) {
        for (long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
             item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            indices.push_back(item);
        }
    } else if (auto* box = dynamic_cast<wxListBox*>(list_control)) {
        wxArrayInt selections;
        box->GetSelections(selections);
        for (int index : selections) indices.push_back(index);
    } else if (auto* view = dynamic_cast<wxDataViewCtrl*>(list_control)) {
        auto* model = dynamic_cast<wxDataViewIndexListModel*>(view->GetModel());
        wxDataViewItemArray items;
        view->GetSelections(items);
        for (const wxDataViewItem& item : items) {
            if (model != nullptr) indices.push_back(static_cast<long>(model->GetRow(item)));
        }
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

void raise_when_shown(wxWindow* window) {
    window->Bind(wxEVT_SHOW, [window](wxShowEvent& event) {
        event.Skip();
        // Never in front of the program the user works in.
        if (event.IsShown() && !another_program_active()) window->Raise();
    });
}

void present_as_dialog(wxDialog* dialog, platform::WindowRole role) {
    dialog->SetName(wxString());
    platform::set_window_role(dialog, role);
    raise_when_shown(dialog);
}

wxStaticText* introduction_text(wxStaticText* text) {
    text->SetName(wxString());
    platform::detach_label(text);
    platform::set_window_description(wxGetTopLevelParent(text), text->GetLabelText().utf8_string());
    return text;
}

namespace {

// Puts a recorded caret or selection back once the focus has really arrived:
// the toolkit and the select-on-focus handler select the whole text when the
// field gets the focus, which may happen only when its window is active again,
// after _restore_focus returned. Idle time comes after every event that the
// focus change caused. Deletes itself.
class SelectionRestorer : public wxEvtHandler {
public:
    SelectionRestorer(wxTextCtrl* text, std::pair<long, long> selection, std::optional<long> insertion_point)
        : text_(text), selection_(selection), insertion_point_(insertion_point) {
        text_->Bind(wxEVT_IDLE, &SelectionRestorer::on_idle, this);
        text_->Bind(wxEVT_DESTROY, &SelectionRestorer::on_destroy, this);
    }

private:
    void on_idle(wxIdleEvent& event) {
        event.Skip();
        const wxWindow* focus = wxWindow::FindFocus();
        if (focus == text_) {
            apply();
            finish();
        } else if (focus != nullptr) {
            finish();  // the user has moved on
        }
    }
    void on_destroy(wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == text_) finish();
    }
    void apply() {
        if (selection_.first == selection_.second) {
            if (insertion_point_) text_->SetInsertionPoint(*insertion_point_);
        } else {
            text_->SetSelection(selection_.first, selection_.second);
        }
    }
    void finish() {
        if (done_) return;
        done_ = true;
        text_->Unbind(wxEVT_IDLE, &SelectionRestorer::on_idle, this);
        text_->Unbind(wxEVT_DESTROY, &SelectionRestorer::on_destroy, this);
        wxTheApp->ScheduleForDestruction(this);
    }

    wxTextCtrl* text_;
    std::pair<long, long> selection_;
    std::optional<long> insertion_point_;
    bool done_ = false;
};

}  // namespace

TextState noted_text_state(wxWindow* control) {
    TextState state;
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
        long from = 0;
        long to = 0;
        text->GetSelection(&from, &to);
        state.selection = std::make_pair(from, to);
        state.insertion_point = text->GetInsertionPoint();
    }
    return state;
}

void _restore_focus(wxWindow* control, std::optional<std::pair<long, long>> selection,
                    std::optional<long> insertion_point) {
    if (control == nullptr || control->IsBeingDeleted()) return;
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    control->SetFocus();
    if (text == nullptr || !selection) return;
    if (selection->first == selection->second) {
        if (insertion_point) text->SetInsertionPoint(*insertion_point);
    } else {
        text->SetSelection(selection->first, selection->second);
    }
    new SelectionRestorer(text, *selection, insertion_point);
}

}  // namespace tarnwick
