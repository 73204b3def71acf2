#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/frame.h>

#include "app/progress_dialog.h"
#include "app/prompts.h"
#include "productions/preset_selection.h"
#include "service/auphonic_client.h"
#include "service/preset_record.h"

class wxBookCtrlEvent;
class wxButton;
class wxListBox;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;
class wxTextCtrl;

namespace tarnwick {

class PresetChoice;

// The program's only top-level window and the owner of everything the user
// has chosen since start. Lives until the user closes it. GUI thread only.
class MainFrame : public wxFrame {
public:
    // `auto_start` false keeps the window from taking focus or loading
    // anything by itself. `prompts` answers modal questions; nullptr uses the
    // real dialogs.
    explicit MainFrame(bool auto_start = true, std::unique_ptr<Prompts> prompts = nullptr);
    ~MainFrame() override;

    // The only path to the status line.
    void set_status(const std::string& message, bool focus = false, bool announce = true);

    Prompts& prompts() { return *prompts_; }

    // A new service client for the saved key; every user action makes its own.
    // Without a key opens the Options dialog (modal) and then, whatever the
    // user did there, throws AuphonicError asking the user to save a key.
    std::shared_ptr<AuphonicClient> client();

    // Shows the Options dialog modally, then gives the focus back to the
    // control that had it (or to the notebook).
    void on_options();

    // Loads the account's presets into the three preset choices; start-up
    // mode loads quietly in the background (see productions/preset_lists.h).
    void load_all_presets(PresetTarget target = PresetTarget::singletrack,
                          const std::optional<std::string>& select_uuid = std::nullopt, bool startup = false);
    // The selected entry of the multitrack or singletrack preset choice, or
    // nothing; the manual entry counts as chosen.
    std::optional<PresetRecord> chosen_preset(bool multitrack) const;
    std::optional<PresetRecord> chosen_batch_preset() const;

    // Runs `worker` under a progress dialog. An error becomes the status (with
    // focus) and wins over a cancellation, which wins over a result unless
    // `keep_partial` lets a non-empty one through. Returns the result, or
    // nothing after an error or cancellation.
    std::optional<std::any> run_short(const std::string& title, Worker worker,
                                      const std::function<void(const std::any&)>& on_success = {},
                                      bool keep_partial = false);

    // Shows a finished (or loaded) production: makes it the current one, lists
    // its downloadable outputs, enables Download, sets the status and moves the
    // focus (the outputs list, or "Open status report" after failures, a
    // warning or no outputs). Defined in productions/production_complete.cpp.
    void production_complete(const nlohmann::json& record);

    // Run-time state; see the field list of the main window.
    std::optional<std::string> api_key;
    std::filesystem::path output_folder;
    std::filesystem::path input_folder;
    wxWindow* _outputs_return_control = nullptr;
    std::optional<int> _outputs_return_page;
    int _preset_load_generation = 0;
    std::vector<PresetRecord> single_presets;
    std::vector<PresetRecord> multi_presets;
    // The Singletrack section's recording, custom processing and programme
    // information; kept for the whole run, never written to disk.
    std::optional<std::filesystem::path> single_file;
    nlohmann::json single_algorithms = nlohmann::json::object();
    nlohmann::json single_programme = nlohmann::json::object();
    nlohmann::json multi_programme = nlohmann::json::object();
    // Output override per section; empty uses the preset's output files.
    std::optional<nlohmann::json> single_output;
    std::optional<nlohmann::json> batch_output;
    std::optional<nlohmann::json> multi_output;
    bool history_loaded = false;
    bool _history_delete_pending = false;
    bool _auto_load_history;
    int history_offset = 0;
    std::optional<nlohmann::json> current_production;
    std::optional<std::string> _outputs_production_uuid;
    std::vector<nlohmann::json> outputs;
    std::string status_message = "Ready.";
    // Where clients connect: the build's service address unless a test or a
    // development run points elsewhere.
    ServiceEndpoint service_endpoint;
    // One of the ten waits between status polls of a running production;
    // tests shorten it.
    std::chrono::milliseconds poll_wait_step{1000};

    // Loads History as its Refresh button does; set by the History section.
    // While unset, visiting History loads nothing.
    std::function<void()> history_loader;

    // Controls other parts of the program address by name.
    wxPanel* panel = nullptr;
    wxNotebook* notebook = nullptr;
    wxScrolledWindow* single_page = nullptr;
    wxScrolledWindow* batch_page = nullptr;
    wxScrolledWindow* multi_page = nullptr;
    wxScrolledWindow* history_page = nullptr;
    wxStaticText* context_message = nullptr;
    wxStaticText* status = nullptr;
    wxButton* open_status = nullptr;
    wxButton* production_report_button = nullptr;
    wxListBox* output_list = nullptr;
    wxButton* download_button = nullptr;
    wxButton* open_output_folder = nullptr;
    // The preset areas of the production pages.
    PresetChoice* single_results = nullptr;
    PresetChoice* batch_results = nullptr;
    PresetChoice* multi_results = nullptr;
    wxButton* refresh_singletrack_presets = nullptr;
    wxButton* refresh_batch_presets = nullptr;
    wxButton* refresh_multitrack_presets = nullptr;
    wxButton* singletrack_preset_actions = nullptr;
    wxButton* batch_preset_actions = nullptr;
    wxButton* multitrack_preset_actions = nullptr;

    // The Singletrack page's own controls.
    wxButton* choose_single = nullptr;
    wxTextCtrl* single_file_text = nullptr;
    wxTextCtrl* single_title = nullptr;
    wxButton* process_button = nullptr;
    wxButton* single_output_button = nullptr;
    wxButton* save_single_preset = nullptr;
    wxButton* audition_single = nullptr;
    wxButton* start_single = nullptr;
    wxButton* single_details = nullptr;
    wxButton* multi_details = nullptr;

    static constexpr int HISTORY_PAGE = 3;

    void on_download();
    void on_open_output_folder();
    void on_open_status_report();
    // Shows a long text in the reading window and gives the focus back.
    void show_reading_report(const std::string& title, const std::string& text);

private:
    void build_menus();
    void build_contents();
    wxScrolledWindow* add_section(const std::string& caption);
    void on_section_changed(wxBookCtrlEvent& event);
    void _configure_button_contexts();

    std::unique_ptr<Prompts> prompts_;
};

}  // namespace tarnwick
