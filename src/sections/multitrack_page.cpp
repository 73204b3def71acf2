/*
 * Builds the multitrack page and turns its controls into edits of one shared state, choices_,
 * which the settings dialogs, preset saving and the production read. Handlers that change tracks
 * edit choices_.tracks first and redraw the list from it afterwards, so a row number can serve as
 * an index into the vector. Starting a production goes through the readiness check, the upload
 * confirmation and the client lookup in that order, and then hands copies of the choices to a
 * worker. Several steps are ordered so that the last status message is the one the user needs.
 */
#include "sections/multitrack_page.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "base/counted_text.h"
#include "base/text_trim.h"
#include "choices/track_edits.h"
#include "choices/track_list.h"
#include "dialogs/track_settings_flows.h"
#include "platform/announcement_area.h"
#include "runs/journaled_run.h"
#include "runs/production_runner.h"
#include "sections/input_folder.h"
#include "sections/preflight.h"
#include "sections/preset_actions.h"
#include "sections/programme_details.h"
#include "settings/preferences.h"
#include "ui/naming.h"
#include "ui/readable_list.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

const char* const AUDIO_FILES =
    "Audio files|*.wav;*.mp3;*.m4a;*.flac;*.ogg;*.opus;*.aac;*.aiff;*.wma|All files|*.*";

// Converts the list's signed rows to the unsigned indexes that removal uses. The rows must not be
// negative, because -1 would become a huge index.
std::vector<std::size_t> as_rows(const std::vector<long>& selected) {
    return {selected.begin(), selected.end()};
}

}  // namespace

MultitrackPage::MultitrackPage(wxWindow* parent, SectionHost& host)
    : Section(parent, host, SectionKind::multitrack) {
    // The lambda reads choices_ when it is called, so a preset receives the settings as they are
    // at that moment and not as they were when the page was built.
    presets_ = add_preset_area(PresetSection::multitrack, [this] {
        return TabSettings{choices_.algorithms, choices_.output};
    });

    wxSizer* sizer = GetSizer();
    multi_title_ = named_text_control(this, "Multitrack production title");
    add_labeled(this, sizer, "Production title:", multi_title_);

    track_list_ = new ReadableList(this, "Tracks", {{"Track and mix settings", 700}});
    // The width of -1 leaves the width to the toolkit. The list takes spare height through its
    // proportion of 1, and the minimum keeps it at 160 on a small page.
    track_list_->SetMinSize(wxSize(-1, 160));
    sizer->Add(track_list_, 1, wxEXPAND | wxALL, 5);

    // The three list actions share a row; the rest stand one per row.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Each pair holds the address of a member pointer, so the loop fills the field itself. One
    // label serves as both the button's text and its name, which keeps the two the same.
    for (auto [button, label] : {std::pair{&add_tracks_, "Browse for multitrack audio files"},
                                 std::pair{&remove_tracks_, "Remove selected tracks"},
                                 std::pair{&mix_settings_, "Mix settings for selected tracks"}}) {
        *button = name(new wxButton(this, wxID_ANY, wx(label)), label);
        row->Add(*button, 0, wxALL, 5);
    }
    sizer->Add(row, 0, wxEXPAND);
    track_processing_ = add_button("Processing settings for selected tracks");
    final_settings_ = add_button("Final mix and output settings");
    save_multi_preset_ = add_button("Save current settings as multitrack preset");
    audition_multi_ = add_button("Audition multitrack settings");
    start_multi_ = add_button("Start multitrack production");
    multi_details_ = add_programme_details_button(this);

    // The buttons must exist before this point, since the fields are null until they are created.
    add_tracks_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_add_tracks(); });
    remove_tracks_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_remove_tracks(); });
    mix_settings_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_mix_settings(); });
    track_processing_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_track_processing(); });
    final_settings_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_final_settings(); });
    start_multi_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_start_multi(); });
    save_multi_preset_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The constructor's parameter hides host(), hence the call through this. The track list is
        // passed even when it is empty, and that makes the result a multitrack preset.
        save_tab_as_preset(this->host(), TabSettings{choices_.algorithms, choices_.output}, choices_.tracks);
    });
    multi_details_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_programme_details(); });
    audition_multi_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_audition_multi(); });
    track_list_->on_focused_row([this](long focused) { on_track_focus(focused); });

    // These letters match the cases in shortcut_target one for one; a letter added here without a
    // case there would find no control.
    set_shortcuts({'T', 'L', 'B', 'X', 'M', 'S', 'F', 'K', 'A', 'G', 'I'});
    // Works out the scrollable area from the sizer, so it has to follow the last control added.
    FitInside();
}

wxWindow* MultitrackPage::shortcut_target(char letter) const {
    // The preset area is asked first, so a letter it claims wins over the same letter in the
    // switch.
    if (wxWindow* target = preset_area_target(presets_, letter)) return target;
    switch (letter) {
        case 'T':
            return multi_title_;
        case 'L':
            return track_list_;
        case 'B':
            return add_tracks_;
        case 'X':
            return remove_tracks_;
        case 'M':
            return mix_settings_;
        case 'S':
            return track_processing_;
        case 'F':
            return final_settings_;
        case 'K':
            return save_multi_preset_;
        case 'A':
            return audition_multi_;
        case 'G':
            return start_multi_;
        case 'I':
            return multi_details_;
        default:
            return nullptr;
    }
}

void MultitrackPage::refresh_tracks() {
    track_list_->set_rows(track_rows(choices_.tracks));
    // The fresh list has nothing selected, so the first row selected afterwards counts as a change
    // and is reported.
    reported_selection_ = 0;
}

void MultitrackPage::on_track_focus(long row) {
    // Ignores rows outside the track list, such as -1.
    if (row < 0 || static_cast<std::size_t>(row) >= choices_.tracks.size()) return;
    // The screen reader reads the row itself; only a changed count is news.
    const std::size_t selected = track_list_->selected_rows().size();
    // Example: moving from row 0 to row 1 with one row selected each time keeps the count at 1 and
    // says nothing; extending the selection to both rows makes it 2, which is reported.
    if (selected == reported_selection_) return;
    reported_selection_ = selected;
    // Dropped if the user has moved on before it could be presented.
    wxWeakRef<ReadableList> list(track_list_);
    // The object needs a name to live until the function ends and so span the set_status call; an
    // unnamed temporary would be destroyed at once. The lambda holds a weak reference, so it can
    // still be called after the list is destroyed.
    const platform::AnnouncementCondition current([list, row, selected] {
        return list && list->focused_row() == row && list->selected_rows().size() == selected;
    });
    host().set_status(tracks_selected_message(selected));
}

std::optional<std::vector<long>> MultitrackPage::selected_tracks(const char* message) {
    std::vector<long> rows = track_list_->selected_rows();
    if (rows.empty()) {
        refuse(message, track_list_);
        return std::nullopt;
    }
    // A returned value is never empty, so callers need to test only the optional.
    return rows;
}

void MultitrackPage::tracks_changed(const std::optional<std::string>& message,
                                    const std::vector<long>& edited, long focused) {
    // Without a message there is no change to show, so the rows, the selection and the status stay
    // as they are.
    if (!message) return;
    // Rewritten in place: the edited rows stay selected and the focus stays
    // on the row it left, which the screen reader reads when the list has the
    // focus back (a rebuilt list put the toolkit's cursor on its first row).
    track_list_->update_rows(track_rows(choices_.tracks));
    track_list_->select_rows(edited, focused);
    // Counted before the list gets the focus, so a focus event that follows finds the same count
    // and does not replace the message with a selection report.
    reported_selection_ = track_list_->selected_rows().size();
    host().set_status(*message);
    track_list_->SetFocus();
}

void MultitrackPage::on_add_tracks() {
    auto chosen = host().prompts().open_files(&host().window(), "Add audio tracks",
                                              input_start_folder(host().session().input_folder), AUDIO_FILES);
    // A cancelled chooser and an empty choice both leave the tracks and the remembered folder
    // alone.
    if (!chosen || chosen->empty()) return;
    add_tracks(choices_.tracks, *chosen);
    refresh_tracks();
    host().set_status(tracks_ready_message(choices_.tracks.size()));
    track_list_->SetFocus();
    // Comes last so that an error from saving the folder is not overwritten by the message about
    // the tracks.
    remember_input_folder(host(), *chosen);
}

void MultitrackPage::on_remove_tracks() {
    const auto rows = selected_tracks(SELECT_TRACKS_FIRST);
    if (!rows) return;
    remove_tracks(choices_.tracks, as_rows(*rows));
    // Removal shifts the later rows, so the old selection cannot be kept: after removing rows 0
    // and 2 of four, the former rows 1 and 3 are rows 0 and 1.
    refresh_tracks();
    host().set_status(tracks_removed_message(rows->size()));
    track_list_->SetFocus();
}

void MultitrackPage::on_mix_settings() {
    // Read before the dialog opens, so that tracks_changed can return the focus to the row the
    // user left.
    const long focused = track_list_->focused_row();
    if (const auto rows = selected_tracks(SELECT_TRACKS_FIRST)) {
        tracks_changed(edit_mix_settings(&host().window(), choices_.tracks, *rows, host().prompts()), *rows,
                       focused);
    }
}

void MultitrackPage::on_track_processing() {
    const long focused = track_list_->focused_row();
    if (const auto rows = selected_tracks(SELECT_TRACKS_FOR_PROCESSING)) {
        tracks_changed(edit_track_processing(&host().window(), choices_.tracks, *rows, host().prompts()),
                       *rows, focused);
    }
}

void MultitrackPage::on_final_settings() {
    // A preset is optional here, unlike when starting a production. The pointer passed on refers
    // to this local copy and is valid only during the call.
    const std::optional<PresetRecord> preset = chosen_preset(presets_.choice);
    const auto message = edit_final_mix(&host().window(), choices_.algorithms, choices_.output,
                                        preset ? &*preset : nullptr, host().prompts());
    if (message) host().set_status(*message);
}

void MultitrackPage::on_programme_details() {
    edit_programme_details(host(), choices_.programme, multi_details_);
}

// Both actions pass the same checks; `audition` changes only the wording. The first failure ends
// the check, so a page with a preset, no title and one track is refused for its title, and the
// tracks come up on the next try. Each refusal passes along the control where the user can put it
// right.
std::optional<MultitrackPage::Ready> MultitrackPage::ready_for(bool audition) const {
    std::optional<PresetRecord> preset = chosen_preset(presets_.choice);
    if (!preset) {
        refuse(audition ? "Choose one multitrack preset before auditioning."
                        : "Choose one multitrack preset from the matching presets list.",
               presets_.choice);
        return std::nullopt;
    }
    std::string title = trimmed(utf8(multi_title_->GetValue()));
    if (title.empty()) {
        refuse(audition ? "Enter a multitrack production title before auditioning."
                        : "Enter a multitrack production title.",
               multi_title_);
        return std::nullopt;
    }
    if (choices_.tracks.size() < 2) {
        refuse(audition ? "Add at least two WAV tracks before auditioning." : "Add at least two tracks.",
               add_tracks_);
        return std::nullopt;
    }
    // Both locals are moved out, so nothing may read them after this line.
    return Ready{std::move(*preset), std::move(title)};
}

void MultitrackPage::on_start_multi(bool skip_preflight) {
    SectionHost& host = this->host();
    const std::optional<Ready> ready = ready_for(false);
    if (!ready) return;
    const std::string& title = ready->title;
    // Every listed track takes part, whatever is selected. Missing files are
    // found by the upload, after the production was created.
    if (!skip_preflight && !preflight(host, "all " + counted(choices_.tracks.size(), "track", "tracks"))) {
        host.set_status("Upload cancelled before any file was sent.");
        return;
    }
    const std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

    // Everything the worker needs is copied here, on the GUI thread.
    const std::string preset_uuid = ready->preset.uuid;
    const MultitrackChoices choices = choices_;
    const Session& session = host.session();
    CreateProduction create = [service, title, preset_uuid, choices] {
        return service->create_multi(title, preset_uuid, choices.tracks, choices.algorithms, choices.output,
                                     choices.programme);
    };
    // Takes its tracks from the same copy as the create step, so the upload matches what the
    // production was created with even if the page's list changes meanwhile.
    UploadRecordings upload = [service, tracks = choices.tracks](const std::string& uuid,
                                                                 const ProgressCallback& progress) {
        service->upload_multi(uuid, tracks, progress);
    };
    host.run_short("Multitrack production progress",
                   journaled_worker(
                       session.journal,
                       {"", title, "Multitrack", session.output_folder, JournalState::created, std::nullopt},
                       service, std::move(create), std::move(upload), true, session.poll_wait_step),
                   [&host](const std::any& result) {
                       // The worker has to deliver exactly a ProductionRecord, because any_cast
                       // throws for any other type.
                       host.production_complete(std::any_cast<ProductionRecord>(result));
                   });
}

}  // namespace tarnwick
