#pragma once

#include <wx/dialog.h>

#include <any>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ui/progress_dialog.h"

class wxButton;
class wxListBox;
class wxTextCtrl;

namespace tarnwick {

class AuphonicClient;
class SectionHost;

// The finished files of one production opened from History: save one under a
// name of the user's choice (never replacing a file) or all of them into the
// outputs folder. Reports each outcome in its own status field, announced,
// and leaves the main window's status line alone. Built for one opening; the
// caller shows it modally and destroys it. GUI thread only.
class ProductionFilesDialog : public wxDialog {
public:
    // `production`: the full record as fetched from the service.
    ProductionFilesDialog(SectionHost& host, nlohmann::json production);

    // The output file of the selected entry, or nothing.
    std::optional<nlohmann::json> selected() const;
    void on_selection();
    void on_download();
    void on_download_all();

    wxListBox* file_list() const { return list_; }
    wxButton* download_button() const { return download_; }
    wxButton* download_all_button() const { return download_all_; }
    wxTextCtrl* status_field() const { return status_; }

private:
    // Runs `worker` under a progress dialog in front of this one. Gives back
    // its result, also after a cancel when it still returned one; nothing
    // after a failure (shown and announced here) or an empty cancel.
    std::optional<std::any> run(const std::string& title, Worker worker);
    // The host's client(), or nullptr once its failure is shown here: the
    // main window's status line is behind this dialog.
    std::shared_ptr<AuphonicClient> client_or_show();
    void show_status(const std::string& message, bool announce = true);
    void show_status(const std::string& message, const std::string& announcement);

    SectionHost& host_;
    nlohmann::json production_;
    // The output files that carry a download address, in the service's order.
    std::vector<nlohmann::json> files_;
    wxListBox* list_ = nullptr;
    wxButton* download_ = nullptr;
    wxButton* download_all_ = nullptr;
    wxTextCtrl* status_ = nullptr;
};

}  // namespace tarnwick
