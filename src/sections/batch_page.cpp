/*
 * Gathers media files and one set of choices, then sends them as a batch while a progress dialog
 * is up. A new batch and a continued one start in different handlers, which check their input,
 * build a BatchRequest with a list of places in the journal's batch, and meet in run(). There the
 * journal is opened for a new batch before the worker starts, and afterwards the continue button
 * is brought in line with what the journal still has to send. The session's journal is thus the
 * state that links one run to the next.
 */
#include "sections/batch_page.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <any>

#include "base/counted_text.h"
#include "choices/batch_files.h"
#include "choices/output_formats.h"
#include "runs/batch_continuation.h"
#include "runs/batch_pipeline.h"
#include "runs/batch_run.h"
#include "sections/input_folder.h"
#include "sections/preflight.h"
#include "sections/preset_actions.h"
#include "settings/preferences.h"
#include "ui/naming.h"
#include "ui/progress_dialog.h"
#include "ui/readable_list.h"
#include "ui/reading_dialog.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick {

namespace {

const char* const CONTINUE_BATCH_NAME = "Continue the interrupted batch";

}  // namespace

BatchPage::BatchPage(wxWindow* parent, SectionHost& host) : Section(parent, host, SectionKind::batch) {
    // The callback captures the page, not the values, so it hands over choices_ as it stands when
    // called, with later edits included.
    presets_ = add_preset_area(PresetSection::batch, [this] {
        return TabSettings{choices_.algorithms, choices_.output};
    });

    batch_list_ = new ReadableList(this, "Batch files", {{"File name", 700}});
    batch_list_->SetMinSize(wxSize(-1, 160));
    GetSizer()->Add(batch_list_, 1, wxEXPAND | wxALL, 5);
    add_batch_ = add_button("Browse for batch audio or video files");
    remove_batch_ = add_button("Remove selected batch files");
    batch_processing_ = add_button("Batch processing settings");
    batch_output_ = add_button("Batch output settings");
    start_batch_ = add_button("Start batch processing");
    continue_batch_ = add_button(CONTINUE_BATCH_NAME);

    add_batch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_add_batch_files(); });
    remove_batch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_remove_batch_files(); });
    batch_processing_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_batch_processing(); });
    batch_output_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_batch_output(); });
    start_batch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_start_batch(); });
    continue_batch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_continue_batch(); });

    set_shortcuts({'L', 'B', 'X', 'S', 'F', 'G', 'C'});
    // Has to come after the continue button is created, since it relabels, shows or hides that
    // button to match the journal already in the session.
    journal_changed();
    FitInside();
}

// The preset area is asked first, so it wins a letter that both it and the switch know. The
// letters below match those given to set_shortcuts; a new button needs its letter in both places.
wxWindow* BatchPage::shortcut_target(char letter) const {
    if (wxWindow* target = preset_area_target(presets_, letter)) return target;
    switch (letter) {
        case 'L':
            return batch_list_;
        case 'B':
            return add_batch_;
        case 'X':
            return remove_batch_;
        case 'S':
            return batch_processing_;
        case 'F':
            return batch_output_;
        case 'G':
            return start_batch_;
        case 'C':
            return continue_batch_;
        default:
            return nullptr;
    }
}

// Rows keep the order of choices_.files. on_remove_batch_files hands row numbers over with that
// vector, so sorting the rows alone would remove the wrong files. Files of the same name from two
// folders look alike here and differ only by row.
void BatchPage::refresh_batch_files() {
    std::vector<std::string> names;
    names.reserve(choices_.files.size());
    for (const auto& file : choices_.files) names.push_back(file.filename().string());
    batch_list_->set_rows(names);
}

void BatchPage::on_add_batch_files() {
    auto chosen =
        host().prompts().open_files(&host().window(), "Choose files for batch processing",
                                    input_start_folder(host().session().input_folder), MEDIA_FILES_FILTER);
    if (!chosen) return;
    add_batch_files(choices_.files, *chosen);
    refresh_batch_files();
    // The message gets the size of the whole list, not of this pick: three files listed and two
    // new ones added give 5.
    host().set_status(batch_ready_message(choices_.files.size()));
    batch_list_->SetFocus();
    remember_input_folder(host(), *chosen);
}

void BatchPage::on_remove_batch_files() {
    // Read before the refresh, which rebuilds the rows and leaves nothing selected.
    const std::vector<long> rows = batch_list_->selected_rows();
    if (rows.empty()) return refuse("Select one or more batch files with Control+Space first.", batch_list_);
    const std::size_t removed = remove_batch_files(choices_.files, rows);
    refresh_batch_files();
    host().set_status(batch_removed_message(removed, choices_.files.size()));
    batch_list_->SetFocus();
}

// The chosen preset may be empty here; it is needed only when a batch starts. A false return from
// the editor ends the handler with no status message.
void BatchPage::on_batch_processing() {
    if (!edit_processing("Batch processing settings", chosen_preset(presets_.choice), choices_.algorithms))
        return;
    host().set_status(
        "Batch processing choices saved for this session. They will apply to every file in the batch.");
}

void BatchPage::on_batch_output() {
    if (!edit_output("Batch output settings", choices_.output)) return;
    if (!choices_.output) {
        host().set_status("Batch output settings saved. Using preset outputs.");
    } else {
        host().set_status("Batch output override saved: " + output_format_label(choices_.output) + ".");
    }
}

// Checks run from the local ones to the question about the old batch and then preflight. Nothing
// is written to the journal in this method, so whichever step ends it, an interrupted batch stays
// as it was; run() does the replacing.
void BatchPage::on_start_batch() {
    SectionHost& host = this->host();
    const std::optional<PresetRecord> preset = chosen_preset(presets_.choice);
    if (!preset) return refuse("Choose one batch preset from the presets list.", presets_.choice);
    if (choices_.files.empty()) return refuse("Browse for at least one batch file.", add_batch_);
    // One missing file refuses the whole batch; the files that are present are not sent without
    // it.
    if (const auto missing = missing_batch_files(choices_.files); !missing.empty())
        return refuse(missing_batch_files_message(missing), batch_list_);
    const std::shared_ptr<Journal>& journal = host.session().journal;
    // No journal, or one with nothing left to send, skips the question. Any answer other than yes
    // counts as keeping the old batch.
    if (journal && !journal->batch_files_to_send().empty() &&
        host.prompts().message_box(&host.window(),
                                   "The interrupted batch still has " +
                                       counted(journal->batch_files_to_send().size(), "file", "files") +
                                       " to send. A new batch replaces it. Start the new batch?",
                                   "Interrupted batch",
                                   Prompts::Style::warning_yes_no) != Prompts::Answer::yes) {
        host.set_status("The interrupted batch was kept. Nothing was sent.");
        return;
    }
    // A batch sends its recordings only.
    if (!preflight(host, batch_upload_description(choices_.files.size()), false)) {
        host.set_status("Batch upload cancelled before any file was sent.");
        return;
    }
    // Everything the worker reads is copied here, on the GUI thread.
    BatchRequest request{choices_.files, preset->uuid, choices_.algorithms, choices_.output, {}};
    const std::filesystem::path output_folder = host.session().output_folder;
    // Places are indexes into the journal's batch. A new batch covers that batch completely, so
    // three files get 0, 1, 2.
    std::vector<std::size_t> places(request.files.size());
    for (std::size_t place = 0; place < places.size(); ++place) places[place] = place;
    run(request, output_folder, places, std::nullopt);
}

void BatchPage::on_continue_batch() {
    SectionHost& host = this->host();
    const std::shared_ptr<Journal> journal = host.session().journal;
    // A copy of the batch as it stands before the run. run() needs it afterwards to join the
    // earlier results with the new ones.
    const std::optional<JournalBatch> before = journal ? journal->batch() : std::nullopt;
    const std::vector<std::size_t> places =
        journal ? journal->batch_files_to_send() : std::vector<std::size_t>{};
    // The button can be out of date at this point, so it is brought in line before the refusal. An
    // absent journal leaves `before` empty and ends here too, which is why the journal can be used
    // below without another check.
    if (!before || places.empty()) {
        journal_changed();
        return refuse("There is no interrupted batch to continue.", start_batch_);
    }
    // Built from the journal, not from choices_, so settings edited on the page since then have no
    // effect on a continued batch. With five files and places 1 and 3 left, the request holds two
    // files whose results belong at 1 and 3.
    const BatchRequest request = continued_request(*before, places, journal->entries());
    if (const auto missing = missing_batch_files(request.files); !missing.empty())
        return refuse(missing_batch_files_message(missing), continue_batch_);
    if (!preflight(host, batch_upload_description(request.files.size()), false)) {
        host.set_status("The interrupted batch was kept. Nothing was sent.");
        return;
    }
    run(request, before->output_folder, places, before);
}

void BatchPage::journal_changed() {
    const std::shared_ptr<Journal>& journal = host().session().journal;
    const std::size_t left = journal ? journal->batch_files_to_send().size() : 0;
    // Relabels even when the button is already visible, because the count may have changed: going
    // from 5 files left to 2 needs a new label but no new layout. The layout is redone only when
    // the button appears or disappears.
    if (left > 0) relabel_button(continue_batch_, continue_batch_label(left));
    if (continue_batch_->IsShown() == (left > 0)) return;
    continue_batch_->Show(left > 0);
    Layout();
    FitInside();
}

void BatchPage::run(const BatchRequest& request, const std::filesystem::path& output_folder,
                    const std::vector<std::size_t>& batch_files, const std::optional<JournalBatch>& before) {
    SectionHost& host = this->host();
    // Both clients are obtained before begin_batch, so a return for lack of one leaves the
    // journal's earlier batch untouched.
    const std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;
    // Status reads and downloads run beside the uploads, on a client of their own.
    const std::shared_ptr<AuphonicClient> status_service = host.client_or_report();
    if (!status_service) return;

    BatchOptions options;
    options.wait_step = host.session().poll_wait_step;
    options.journal = host.session().journal;
    // A new batch is kept from here on, so that an interruption loses none of it.
    if (options.journal && !before)
        options.journal->begin_batch(
            {request.files, {}, request.preset_uuid, request.algorithms, request.output, output_folder});
    // Runs parallel to request.files: the file at index i belongs at place batch_files[i] of the
    // journal's batch.
    options.batch_files = batch_files;
    // The dialog's state line, known once the dialog exists and before the worker starts.
    auto show_state = std::make_shared<ProgressUpdate>();
    // The dialog takes the worker in its constructor, yet the worker needs the dialog's state
    // line. The shared slot breaks that circle: the worker holds a pointer to it and reads the
    // content when it starts.
    Worker worker = [service, status_service, request, output_folder, options, show_state](
                        const CancelFlag& cancel, const ProgressUpdate& update) -> std::any {
        BatchOptions with_state = options;
        with_state.show_state = *show_state;
        return run_batch(*service, *status_service, request, cancel, update, output_folder, with_state);
    };
    // Declared outside the block so that they outlast the progress dialog, which is destroyed
    // before the report opens.
    std::exception_ptr error;
    std::any result;
    {
        ProgressDialog dialog(&host.window(), "Batch processing progress", std::move(worker));
        *show_state = dialog.state_line();
        // Has to follow the filling of the slot, since the worker copies the state line as its
        // first step.
        dialog.run();
        error = dialog.error();
        result = dialog.result();
    }
    // Comes before the outcome is examined, so the continue button is also right after a run that
    // failed.
    journal_changed();
    // The pointer form of any_cast gives null for an empty or different result instead of
    // throwing, so a run without a result reaches the branch below.
    const BatchResult* outcome = std::any_cast<BatchResult>(&result);
    if (error || outcome == nullptr) {
        host.set_status(error ? error_message(error) : "The batch ended without a result.", true);
        return;
    }
    // A continued run reports on just the files it sent. Merged with `before`, a batch of five
    // with two left is reported as five requested, not two.
    const BatchResult whole = before ? whole_batch_result(*before, batch_files, *outcome) : *outcome;
    const std::size_t requested = before ? before->files.size() : request.files.size();
    host.set_status(batch_summary(whole, output_folder));
    {
        ReadingDialog report(&host.window(), "Batch processing report",
                             format_batch_report(requested, whole));
        host.prompts().show_modal(report);
    }
    start_batch_->SetFocus();
}

}  // namespace tarnwick
