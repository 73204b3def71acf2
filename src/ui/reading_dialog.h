#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace tarnwick {

// A modal window that shows a long text for reading line by line and copying.
// Its title names the text and is the text field's accessible name; Escape
// closes it from anywhere. Owned by the caller. GUI thread only.
class ReadingDialog : public wxDialog {
public:
    ReadingDialog(wxWindow* parent, const std::string& title, const std::string& text,
                  bool allow_copy = false);

    void on_copy();

    wxTextCtrl* text_field() const { return text_; }
    wxStaticText* copy_result() const { return copy_result_; }
    wxButton* close_button() const { return close_; }

private:
    void on_key(wxKeyEvent& event);

    wxTextCtrl* text_ = nullptr;
    wxStaticText* copy_result_ = nullptr;
    wxButton* close_ = nullptr;
};

}  // namespace tarnwick
