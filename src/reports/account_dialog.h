#pragma once

#include <wx/dialog.h>

#include <nlohmann/json.hpp>
#include <vector>

class wxButton;
class wxTextCtrl;

namespace tarnwick {

// The account's figures as six read-only fields, read with Tab and Shift+Tab
// in a fixed cycle (the six fields, then OK). Built for one opening from the
// user record as fetched; the caller shows it modally and destroys it. GUI
// thread only.
class AccountDialog : public wxDialog {
public:
    AccountDialog(wxWindow* parent, const nlohmann::json& account);

    const std::vector<wxTextCtrl*>& fields() const { return fields_; }
    wxButton* ok_button() const { return ok_; }

private:
    void on_key(wxKeyEvent& event);

    std::vector<wxTextCtrl*> fields_;
    wxButton* ok_ = nullptr;
};

}  // namespace tarnwick
