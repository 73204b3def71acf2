#pragma once

// The Singletrack section: one recording becomes one production. GUI thread
// only.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sections/preset_area.h"
#include "sections/section.h"
#include "service/preset_record.h"

class wxButton;
class wxTextCtrl;

namespace tarnwick {

// What the user has chosen for the next Singletrack production; kept for the
// whole run, never written to disk.
struct SingletrackChoices {
    std::optional<std::filesystem::path> recording;
    // Custom processing; empty leaves everything to the preset.
    nlohmann::json algorithms = nlohmann::json::object();
    // Programme information and artwork.
    nlohmann::json programme = nlohmann::json::object();
    // Output override; empty uses the preset's output files.
    std::optional<nlohmann::json> output;
};

// The first page of the main window: its preset area, the recording chooser,
// the title and the buttons that lead to the production. Owned by the
// notebook; `host` outlives it.
class SingletrackPage : public Section {
public:
    SingletrackPage(wxWindow* parent, SectionHost& host);

    wxWindow* shortcut_target(char letter) const override;
    PresetChoice* preset_choice() const override { return presets_.choice; }
    wxButton* browse_button() const { return choose_single_; }
    wxTextCtrl* title_field() const { return single_title_; }
    wxButton* audition_button() const { return audition_single_; }

    const SingletrackChoices& choices() const { return choices_; }
    // Replace the choices the processing, programme and output dialogs make.
    void set_algorithms(nlohmann::json algorithms) { choices_.algorithms = std::move(algorithms); }
    void set_programme(nlohmann::json programme) { choices_.programme = std::move(programme); }
    void set_output(std::optional<nlohmann::json> output) { choices_.output = std::move(output); }

    // The selected preset, or nothing; the manual entry counts as chosen.
    std::optional<PresetRecord> chosen_preset() const;

    // The handlers of the page's buttons.
    void on_choose_single();
    void on_processing();
    void on_single_output();
    void on_programme_details();
    // `skip_preflight`: the upload was already confirmed (by an accepted audition).
    void on_start_single(bool skip_preflight = false);
    // Defined beside the Multitrack audition (sections/page_auditions.cpp).
    void on_audition_single();

private:
    // What a production or an audition starts with.
    struct Ready {
        PresetRecord preset;
        std::string title;
    };
    // The chosen preset and title when a preset, a title and an existing
    // recording are there; otherwise refuses with the sentence of the action
    // (`audition` or the production) and returns nothing.
    std::optional<Ready> ready_for(bool audition) const;

    SingletrackChoices choices_;
    PresetArea presets_;
    wxButton* choose_single_ = nullptr;
    wxTextCtrl* single_file_text_ = nullptr;
    wxTextCtrl* single_title_ = nullptr;
    wxButton* process_button_ = nullptr;
    wxButton* single_output_button_ = nullptr;
    wxButton* save_single_preset_ = nullptr;
    wxButton* audition_single_ = nullptr;
    wxButton* start_single_ = nullptr;
    wxButton* single_details_ = nullptr;
};

}  // namespace tarnwick
