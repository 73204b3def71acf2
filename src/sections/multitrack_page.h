#pragma once

// The Multitrack section: separate recordings that line up in time, mixed by
// the service into one programme. GUI thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sections/preset_area.h"
#include "sections/section.h"
#include "service/preset_record.h"
#include "service/service_types.h"
#include "service/track.h"

class wxButton;
class wxTextCtrl;

namespace tarnwick {

class ReadableList;

// What the user has chosen for the next multitrack production; kept for the
// whole run of the program and never cleared by a production.
struct MultitrackChoices {
    // Identifiers unique within the list at all times.
    std::vector<Track> tracks;
    // The final mix's processing; empty leaves it to the preset.
    AlgorithmSettings algorithms = nlohmann::json::object();
    // Output override for the mix; empty uses the preset's output files.
    OutputSpec output;
    nlohmann::json programme = nlohmann::json::object();
};

// The third page of the main window. Owned by the notebook; `host` outlives it.
class MultitrackPage : public Section {
public:
    MultitrackPage(wxWindow* parent, SectionHost& host);

    wxWindow* shortcut_target(char letter) const override;
    PresetChoice* preset_choice() const override { return presets_.choice; }

    const MultitrackChoices& choices() const { return choices_; }
    ReadableList* track_list() const { return track_list_; }
    wxTextCtrl* title_field() const { return multi_title_; }
    wxButton* add_tracks_button() const { return add_tracks_; }
    wxButton* track_processing_button() const { return track_processing_; }

    // The handlers of the page's buttons. `skip_preflight` is set only when
    // an accepted audition starts the full production.
    void on_add_tracks();
    void on_remove_tracks();
    void on_mix_settings();
    void on_track_processing();
    void on_final_settings();
    void on_programme_details();
    void on_start_multi(bool skip_preflight = false);
    // Defined beside the Singletrack audition (sections/page_auditions.cpp).
    void on_audition_multi();

private:
    // What a production or an audition starts with.
    struct Ready {
        PresetRecord preset;
        std::string title;
    };
    // The chosen preset and title when a preset, a title and two tracks are
    // there; otherwise refuses with the sentence of the action (`audition` or
    // the production) and returns nothing.
    std::optional<Ready> ready_for(bool audition) const;
    // Shows one row per track with its display text, with nothing selected.
    void refresh_tracks();
    // Reports the number of rows selected when it changed since last said,
    // once the focus rests on a row.
    void on_track_focus(long row);
    // The selected rows; with none, reports `message` with focus and then
    // focuses the list.
    std::optional<std::vector<long>> selected_tracks(const char* message);
    // Rebuilds the list after an accepted settings dialog, selects the
    // `edited` rows again with the focus on `focused` (the row that had it),
    // and reports the message.
    void tracks_changed(const std::optional<std::string>& message, const std::vector<long>& edited,
                        long focused);

    MultitrackChoices choices_;
    PresetArea presets_;
    wxTextCtrl* multi_title_ = nullptr;
    ReadableList* track_list_ = nullptr;
    wxButton* add_tracks_ = nullptr;
    wxButton* remove_tracks_ = nullptr;
    wxButton* mix_settings_ = nullptr;
    wxButton* track_processing_ = nullptr;
    wxButton* final_settings_ = nullptr;
    wxButton* save_multi_preset_ = nullptr;
    wxButton* audition_multi_ = nullptr;
    wxButton* start_multi_ = nullptr;
    wxButton* multi_details_ = nullptr;
    // The selected count last said (or known to the user), so that moving
    // through the list repeats nothing.
    std::size_t reported_selection_ = 0;
};

}  // namespace tarnwick
