#pragma once

// The shared area below the sections: the help line, the status line, the
// status and production reports, the available outputs with Download, and the
// outputs folder. GUI thread only.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

class wxButton;
class wxListBox;
class wxSizer;
class wxStaticText;
class wxWindow;

namespace tarnwick {

class SectionHost;

class StatusArea {
public:
    // Shows the report of the production selected in the section now showing
    // and returns true, or returns false when that section selects none (the
    // area then reports the current production).
    using SectionReport = std::function<bool()>;

    // Creates the controls as children of `parent` (in this order, which is
    // their tab order); the caller adds sizer() to its layout. `host` and
    // `parent` outlive the area. `host` is the window's SectionHost: the area
    // reads the session, asks for service clients and runs downloads through
    // it, and its status line is what host.set_status shows.
    StatusArea(wxWindow* parent, SectionHost& host, SectionReport section_report);

    wxSizer* sizer() const { return sizer_; }

    // The status line (see SectionHost::set_status).
    void set_status(const std::string& message, bool focus, bool announce);
    const std::string& status_message() const { return status_message_; }
    // Lists the record's downloadable outputs, enables Download, sets the
    // status and moves the focus (the outputs list, or "Open status report"
    // after failures, a warning or no outputs).
    void show_production(const nlohmann::json& record, bool announce = true);
    // Empties the outputs list and disables Download (the session's outputs
    // are the host's to forget).
    void clear_outputs();

    // The handlers of the area's buttons.
    void on_download();
    void on_open_output_folder();
    void on_open_status_report();
    void on_production_report();

    // The control an Alt letter of the area reaches (D, J, U, E), or nullptr.
    wxWindow* shortcut_target(char letter) const;

    wxStaticText* help_line() const { return help_line_; }
    wxStaticText* status_line() const { return status_; }
    wxButton* open_status_button() const { return open_status_; }
    wxButton* production_report_button() const { return production_report_; }
    wxListBox* outputs_list() const { return outputs_; }
    wxButton* download_button() const { return download_; }
    wxButton* open_folder_button() const { return open_folder_; }

private:
    wxWindow* parent_;
    SectionHost& host_;
    SectionReport section_report_;
    std::string status_message_ = "Ready.";
    wxSizer* sizer_ = nullptr;
    wxStaticText* help_line_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxButton* open_status_ = nullptr;
    wxButton* production_report_ = nullptr;
    wxListBox* outputs_ = nullptr;
    wxButton* download_ = nullptr;
    wxButton* open_folder_ = nullptr;
};

}  // namespace tarnwick
