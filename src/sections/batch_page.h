#pragma once

// The Batch section: separate recordings that share one preset and one set of
// processing and output choices, each processed as its own production. GUI
// thread only.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "runs/batch_run.h"
#include "runs/journal.h"
#include "sections/preset_area.h"
#include "sections/section.h"

class wxButton;

namespace tarnwick {

class ReadableList;

// What the user has chosen for the next batch run; kept for the whole run of
// the program, never written to disk, and never cleared by a run.
struct BatchChoices {
    // No two equal when letter case is ignored.
    std::vector<std::filesystem::path> files;
    // Custom processing; empty leaves everything to the preset.
    nlohmann::json algorithms = nlohmann::json::object();
    // Output override; empty uses the preset's output files.
    std::optional<nlohmann::json> output;
};

// The second page of the main window. Owned by the notebook; `host` outlives it.
class BatchPage : public Section {
public:
    BatchPage(wxWindow* parent, SectionHost& host);

    wxWindow* shortcut_target(char letter) const override;
    PresetChoice* preset_choice() const override { return presets_.choice; }

    const BatchChoices& choices() const { return choices_; }
    ReadableList* file_list() const { return batch_list_; }
    wxButton* add_files_button() const { return add_batch_; }

    // The handlers of the page's buttons.
    void on_add_batch_files();
    void on_remove_batch_files();
    void on_batch_processing();
    void on_batch_output();
    void on_start_batch();
    void on_continue_batch();

    // Shows the continue button, with the count of files left, while the
    // journal holds an interrupted batch with files to send.
    void journal_changed() override;
    wxButton* continue_button() const { return continue_batch_; }

private:
    // Shows one row per file, by file name, with nothing selected.
    void refresh_batch_files();
    // Runs `request` under the progress window, keeping it in the journal's
    // batch at the places `batch_files`, then says how the whole batch went
    // (`before`: the journal's batch as it stood, for a continued one).
    void run(const BatchRequest& request, const std::filesystem::path& output_folder,
             const std::vector<std::size_t>& batch_files, const std::optional<JournalBatch>& before);

    BatchChoices choices_;
    PresetArea presets_;
    ReadableList* batch_list_ = nullptr;
    wxButton* add_batch_ = nullptr;
    wxButton* remove_batch_ = nullptr;
    wxButton* batch_processing_ = nullptr;
    wxButton* batch_output_ = nullptr;
    wxButton* start_batch_ = nullptr;
    wxButton* continue_batch_ = nullptr;
};

}  // namespace tarnwick
