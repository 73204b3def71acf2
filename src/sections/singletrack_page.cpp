/*
 * Builds the Singletrack page and turns its choices into a production. The dialog handlers store
 * accepted values in choices_, while the title and preset are read from their controls when
 * needed. Starting passes through ready_for, the preflight and the service client, and stops at
 * the first that fails. The values are then copied into a create and an upload callable, which
 * journaled_worker combines for the host to run; the finished record goes to the host.
 */
#include "sections/singletrack_page.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/text_trim.h"
#include "choices/output_formats.h"
#include "runs/journaled_run.h"
#include "runs/production_runner.h"
#include "sections/input_folder.h"
#include "sections/preflight.h"
#include "sections/preset_actions.h"
#include "sections/programme_details.h"
#include "service/record_text.h"
#include "settings/preferences.h"
#include "ui/naming.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

const char* const NO_FILE = "No file selected";

}  // namespace

SingletrackPage::SingletrackPage(wxWindow* parent, SectionHost& host)
    : Section(parent, host, SectionKind::singletrack) {
    // The lambda reads choices_ at each call, so the preset actions and the help see the settings
    // as they are then, not as they were at construction.
    presets_ = add_preset_area(PresetSection::singletrack, [this] {
        return TabSettings{choices_.algorithms, choices_.output};
    });

    wxSizer* sizer = GetSizer();
    // Creation order is also the toolkit's default Tab order, and each call appends to the page,
    // so moving a line changes both the layout and the keyboard path.
    choose_single_ = add_button("Browse for singletrack audio or video file");
    single_file_text_ =
        named_text_control(this, "Selected singletrack file name", "", NO_FILE, wxTE_READONLY);
    add_labeled(this, sizer, "Selected singletrack file name:", single_file_text_);
    single_title_ = named_text_control(this, "Production title");
    add_labeled(this, sizer, "Production title:", single_title_);
    process_button_ = add_button("Processing settings");
    single_output_button_ = add_button("Output settings");
    save_single_preset_ = add_button("Save current settings as singletrack preset");
    audition_single_ = add_button("Audition singletrack settings");
    start_single_ = add_button("Start singletrack production");
    single_details_ = add_programme_details_button(this);

    choose_single_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_choose_single(); });
    process_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_processing(); });
    single_output_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_single_output(); });
    start_single_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_start_single(); });
    save_single_preset_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Plain `host` would name the constructor's parameter, which this lambda does not capture;
        // `this->host()` reaches the accessor.
        save_tab_as_preset(this->host(), TabSettings{choices_.algorithms, choices_.output}, std::nullopt);
    });
    single_details_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_programme_details(); });
    audition_single_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_audition_single(); });

    // Must follow the creation of the controls, since shortcut_target returns their pointers. P, R
    // and N are absent because the preset area has already set them.
    set_shortcuts({'B', 'L', 'T', 'S', 'F', 'K', 'A', 'G', 'I'});
    // Recomputes the scrollable size from the sizer, so it comes after the last control has been
    // added.
    FitInside();
}

wxWindow* SingletrackPage::shortcut_target(char letter) const {
    // The preset area answers first, so a case for P, N or R below would not be reached while
    // those controls exist.
    if (wxWindow* target = preset_area_target(presets_, letter)) return target;
    switch (letter) {
        case 'K':
            return save_single_preset_;
        case 'B':
            return choose_single_;
        case 'T':
            return single_title_;
        case 'L':
            return single_file_text_;
        case 'S':
            return process_button_;
        case 'F':
            return single_output_button_;
        case 'A':
            return audition_single_;
        case 'G':
            return start_single_;
        case 'I':
            return single_details_;
        default:
            return nullptr;
    }
}

std::optional<PresetRecord> SingletrackPage::chosen_preset() const {
    // Qualified because this member function hides the free function of the same name.
    return tarnwick::chosen_preset(presets_.choice);
}

void SingletrackPage::on_choose_single() {
    auto chosen =
        host().prompts().open_file(&host().window(), "Choose audio or video file",
                                   input_start_folder(host().session().input_folder), MEDIA_FILES_FILTER);
    // Cancelling leaves the earlier recording, its displayed name and the title alone.
    if (!chosen) return;
    choices_.recording = *chosen;
    const std::string file_name = chosen->filename().string();
    single_file_text_->ChangeValue(wx(file_name));
    // Only an empty title is filled in. Choosing "talk.wav" first gives the title "talk"; choosing
    // "part2.wav" afterwards changes the recording but keeps "talk". ChangeValue sets the text
    // without sending a text event.
    if (single_title_->GetValue().empty()) {
        single_title_->ChangeValue(wx(chosen->stem().string()));
    }
    host().set_status("Selected " + file_name + ".");
    remember_input_folder(host(), {*chosen});
}

void SingletrackPage::on_processing() {
    if (!edit_processing("Singletrack processing settings", chosen_preset(), choices_.algorithms)) return;
    host().set_status(
        "Processing choices saved for this session. Start or audition the recording when you are ready.");
}

void SingletrackPage::on_single_output() {
    if (!edit_output("Output settings", choices_.output)) return;
    // Reached only after acceptance, so an empty output here means that the preset's own files
    // were chosen, not that the dialog was cancelled.
    if (!choices_.output) {
        host().set_status("Output settings saved. Using preset outputs.");
    } else {
        host().set_status("Output override saved: " + output_format_label(choices_.output) + ".");
    }
}

void SingletrackPage::on_programme_details() {
    edit_programme_details(host(), choices_.programme, single_details_);
}

// Checks one requirement at a time and stops at the first refusal, so the user gets one message
// and the focus lands on one control. With a preset but neither recording nor title, a production
// asks for the title first, an audition for the recording.
std::optional<SingletrackPage::Ready> SingletrackPage::ready_for(bool audition) const {
    std::optional<PresetRecord> preset = chosen_preset();
    if (!preset) {
        refuse(audition ? "Choose one singletrack preset before auditioning."
                        : "Choose one singletrack preset from the matching presets list.",
               presets_.choice);
        return std::nullopt;
    }
    std::error_code ignored;
    // The file is checked again now because it may have been moved or deleted since it was chosen.
    // The overload with an error code returns false on failure instead of throwing, so an
    // unreadable path is refused like a missing one.
    const bool has_recording =
        choices_.recording && std::filesystem::is_regular_file(*choices_.recording, ignored);
    // An audition names the missing recording before the title.
    if (audition && !has_recording) {
        refuse("Browse for an existing singletrack WAV file before auditioning.", choose_single_);
        return std::nullopt;
    }
    std::string title = trimmed(utf8(single_title_->GetValue()));
    if (title.empty()) {
        refuse(audition ? "Enter a production title before auditioning." : "Enter a production title.",
               single_title_);
        return std::nullopt;
    }
    // Only a production can arrive here without a recording; an audition has already returned
    // above.
    if (!has_recording) {
        refuse("Choose an existing input file.", choose_single_);
        return std::nullopt;
    }
    return Ready{std::move(*preset), std::move(title)};
}

void SingletrackPage::on_start_single(bool skip_preflight) {
    SectionHost& host = this->host();
    const std::optional<Ready> ready = ready_for(false);
    if (!ready) return;
    const std::string& title = ready->title;
    // ready_for has established that the recording is set, so it can be dereferenced here and
    // below. With skip_preflight the question is not asked at all.
    if (!skip_preflight && !preflight(host, choices_.recording->filename().string())) {
        host.set_status("Upload cancelled before any file was sent.");
        return;
    }
    const std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

    // Everything the worker needs is read here, on the GUI thread.
    const std::string preset_uuid = ready->preset.uuid;
    // These are copies, and the callables below capture them rather than the page, so the worker
    // touches neither choices_ nor the controls.
    const AlgorithmSettings algorithms = choices_.algorithms;
    const OutputSpec output = choices_.output;
    const ProgrammeDetails programme = choices_.programme;
    const std::filesystem::path recording = *choices_.recording;
    const Session& session = host.session();
    CreateProduction create = [service, title, preset_uuid, algorithms, output, programme] {
        return service->create_single(title, preset_uuid, algorithms, output, programme);
    };
    // The identifier arrives as an argument because the production does not exist yet when this
    // callable is built.
    UploadRecordings upload = [service, recording](const std::string& uuid,
                                                   const ProgressCallback& progress) {
        service->upload_single(uuid, recording, progress);
    };
    host.run_short("Singletrack production progress",
                   journaled_worker(
                       session.journal,
                       {"", title, "Singletrack", session.output_folder, JournalState::created, std::nullopt},
                       service, std::move(create), std::move(upload), true, session.poll_wait_step),
                   [&host](const std::any& result) {
                       // The cast must name exactly the type that the worker stores, or
                       // std::any_cast throws. The handler captures the host and not the page.
                       host.production_complete(std::any_cast<ProductionRecord>(result));
                   });
}

}  // namespace tarnwick
