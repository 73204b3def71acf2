/*
 * Builds the controls for producing one recording and handles their buttons. The choosers and
 * dialogs leave their results in members of the frame: the input file, the processing settings,
 * the output override and the programme details. A dialog that returns nothing leaves the earlier
 * value in place. on_start_single is where these members come together: it checks them, copies
 * them on the GUI thread and hands the copies to a worker that creates the production and uploads
 * the file. The handlers hold the frame by reference, so it must outlive the page's controls.
 */
#include "productions/singletrack_page.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "access/naming.h"
#include "app/data/preferences.h"
#include "app/main_frame.h"
#include "dialogs/output_dialog.h"
#include "dialogs/output_formats.h"
#include "dialogs/processing_dialog.h"
#include "dialogs/programme_dialog.h"
#include "productions/preflight.h"
#include "productions/preset_area.h"
#include "productions/production_runner.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

const char* const NO_FILE = "No file selected";
// Pairs of description and patterns, separated by bars as wxWidgets file dialogs expect. The
// second pair lets a recording with an extension not listed here still be picked.
const char* const MEDIA_FILES =
    "Media files|*.wav;*.mp3;*.m4a;*.mp4;*.flac;*.ogg;*.opus;*.aac;*.aiff;*.wma;*.webm|All files|*.*";
const char* const DETAILS_HELP =
    "Opens presenter, series and description fields and a cover-image chooser. Blank fields keep information "
    "from "
    "the preset or recording. These choices apply when you start the full production; they do not upload "
    "anything "
    "until then. Cancel keeps your previous choices.";

// The label serves both as the visible text and as the name given to the control. The page is the
// button's parent and destroys it, so callers keep the returned pointer without owning it.
wxButton* page_button(wxWindow* page, wxSizer* sizer, const std::string& label) {
    auto* button = name(new wxButton(page, wxID_ANY, wxString::FromUTF8(label)), label);
    sizer->Add(button, 0, wxEXPAND | wxALL, 5);
    return button;
}

// Edits the programme details of one page. Only the kind "multi" picks the multitrack members;
// every other value works on the singletrack ones.
void on_programme_details(MainFrame& frame, const std::string& kind) {
    nlohmann::json& details = kind == "multi" ? frame.multi_programme : frame.single_programme;
    wxButton* button = kind == "multi" ? frame.multi_details : frame.single_details;
    std::optional<nlohmann::json> accepted;
    {
        ProgrammeDialog dialog(&frame, details, frame.prompts(), input_start_folder(frame.input_folder));
        // The result is copied out so that the dialog is already destroyed when the status is set
        // and the focus moves.
        accepted = dialog.values();
    }
    if (accepted) {
        // `details` is a reference into the frame, so this assignment is what on_start_single
        // later reads as the singletrack programme.
        details = *accepted;
        frame.set_status("Programme information saved for full productions in this session.", true);
    }
    // Focus goes back to the button that opened the dialog, whether or not the values were
    // accepted.
    if (button) button->SetFocus();
}

}  // namespace

void add_production_controls(MainFrame& frame, wxWindow* page, wxSizer* sizer, const std::string& kind) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* button = name(new wxButton(page, wxID_ANY, "Programme information and artwork"),
                        "Programme information and artwork", DETAILS_HELP);
    row->Add(button, 0, wxALL, 5);
    sizer->Add(row, 0);
    (kind == "multi" ? frame.multi_details : frame.single_details) = button;
    // `kind` is captured by copy because the handler runs long after this function has returned
    // and the caller's string is gone.
    button->Bind(wxEVT_BUTTON, [&frame, kind](wxCommandEvent&) { on_programme_details(frame, kind); });
}

void build_singletrack_page(MainFrame& frame) {
    wxWindow* page = frame.single_page;
    // The page must already have its sizer here: the controls are appended to whatever that sizer
    // holds.
    wxSizer* sizer = page->GetSizer();

    // wxWidgets moves the Tab key through sibling controls in the order of their creation, so
    // reordering these lines changes keyboard navigation as well as the layout.
    frame.choose_single = page_button(page, sizer, "Browse for singletrack audio or video file");
    frame.single_file_text =
        named_text_control(page, "Selected singletrack file name", "", NO_FILE, wxTE_READONLY);
    add_labeled(page, sizer, "Selected singletrack file name:", frame.single_file_text);
    frame.single_title = named_text_control(page, "Production title");
    add_labeled(page, sizer, "Production title:", frame.single_title);
    frame.process_button = page_button(page, sizer, "Processing settings");
    frame.single_output_button = page_button(page, sizer, "Output settings");
    frame.save_single_preset = page_button(page, sizer, "Save current settings as singletrack preset");
    frame.audition_single = page_button(page, sizer, "Audition singletrack settings");
    frame.start_single = page_button(page, sizer, "Start singletrack production");
    add_production_controls(frame, page, sizer, "single");

    // Preset saving and audition arrive with their own features; until then
    // they are visibly unavailable rather than doing nothing.
    frame.save_single_preset->Disable();
    frame.audition_single->Disable();

    frame.choose_single->Bind(wxEVT_BUTTON, [&frame](wxCommandEvent&) { on_choose_single(frame); });
    frame.process_button->Bind(wxEVT_BUTTON, [&frame](wxCommandEvent&) { on_processing(frame); });
    frame.single_output_button->Bind(wxEVT_BUTTON, [&frame](wxCommandEvent&) { on_single_output(frame); });
    frame.start_single->Bind(wxEVT_BUTTON, [&frame](wxCommandEvent&) { on_start_single(frame); });

    // The shortcuts come after all controls exist, since each call takes the pointer stored above.
    // A letter used twice on the page would be ambiguous, so check this list before adding one.
    set_control_shortcut(frame.choose_single, "Alt+B");
    set_control_shortcut(frame.single_file_text, "Alt+L");
    set_control_shortcut(frame.single_title, "Alt+T");
    set_control_shortcut(frame.process_button, "Alt+S");
    set_control_shortcut(frame.single_output_button, "Alt+F");
    set_control_shortcut(frame.save_single_preset, "Alt+K");
    set_control_shortcut(frame.audition_single, "Alt+A");
    set_control_shortcut(frame.start_single, "Alt+G");
    set_control_shortcut(frame.single_details, "Alt+I");
    // Recomputes the scrollable area from the sizer, so it has to follow the last control added; a
    // control added later would not be counted in it.
    page->FitInside();
}

void remember_input_folder(MainFrame& frame, const std::vector<std::filesystem::path>& paths) {
    // front() on an empty vector is undefined, so an empty selection leaves the remembered folder
    // as it was.
    if (paths.empty()) return;
    // Set before the attempt to save, so the new folder is used for the rest of this session even
    // when the preference cannot be written.
    frame.input_folder = paths.front().parent_path();
    // A failed save must not undo the file selection: the error becomes a status message and the
    // caller carries on.
    try {
        save_preference(LAST_INPUT_FOLDER_KEY, frame.input_folder.string());
    } catch (const std::exception& error) {
        frame.set_status(
            std::string("Your file selection is ready, but its folder could not be saved for next time: ") +
                error.what(),
            true);
    }
}

void on_choose_single(MainFrame& frame) {
    auto chosen = frame.prompts().open_file(&frame, "Choose audio or video file",
                                            input_start_folder(frame.input_folder), MEDIA_FILES);
    // A cancelled chooser changes nothing: the earlier file, title and folder stay.
    if (!chosen) return;
    frame.single_file = *chosen;
    const std::string file_name = chosen->filename().string();
    // ChangeValue, unlike SetValue, sends no text event, so filling the field is not mistaken for
    // typing.
    frame.single_file_text->ChangeValue(wxString::FromUTF8(file_name));
    // Only an empty title is filled in. Choosing "interview.wav" first gives the title
    // "interview"; choosing "lesson.mp3" afterwards leaves "interview" in place.
    if (frame.single_title->GetValue().empty()) {
        frame.single_title->ChangeValue(wxString::FromUTF8(chosen->stem().string()));
    }
    frame.set_status("Selected " + file_name + ".");
    // Runs last so that a message about an unsaved folder replaces the "Selected" status instead
    // of being overwritten by it.
    remember_input_folder(frame, {*chosen});
}

void on_processing(MainFrame& frame) {
    const std::optional<PresetRecord> preset = frame.chosen_preset(false);
    std::optional<nlohmann::json> settings;
    {
        // The dialog gets a pointer into the local `preset`, which outlives it, or null when no
        // valid entry is selected.
        ProcessingDialog dialog(&frame, "Singletrack processing settings", frame.single_algorithms,
                                preset ? &*preset : nullptr, frame.prompts());
        settings = dialog.values();
    }
    if (!settings) return;
    frame.single_algorithms = *settings;
    frame.set_status(
        "Processing choices saved for this session. Start or audition the recording when you are ready.");
}

void on_single_output(MainFrame& frame) {
    std::optional<OutputChoice> choice;
    {
        OutputDialog dialog(&frame, frame.single_output, frame.prompts());
        choice = dialog.values();
    }
    if (!choice) return;
    frame.single_output = choice->spec;
    // Two kinds of "nothing" meet here. No `choice` means the dialog gave no result and was
    // handled above; a choice with an empty spec is a real decision to use the preset's own
    // outputs, and it clears an earlier override.
    if (!frame.single_output) {
        frame.set_status("Output settings saved. Using preset outputs.");
    } else {
        frame.set_status("Output override saved: " + output_format_label(frame.single_output) + ".");
    }
}

// Checks the preset, the title and the file in that order and stops at the first one missing,
// moving the focus to the control that needs attention. The upload question and the service client
// come only after these local checks, so nobody is asked to confirm a production that could not
// start.
void on_start_single(MainFrame& frame, bool skip_preflight) {
    const std::optional<PresetRecord> preset = frame.chosen_preset(false);
    if (!preset) {
        frame.set_status("Choose one singletrack preset from the matching presets list.", true);
        frame.single_results->SetFocus();
        return;
    }
    // Blanks at both ends are removed before the check, so a title of spaces counts as empty and "
    // Talk " is sent as "Talk".
    const std::string title = frame.single_title->GetValue().Strip(wxString::both).utf8_string();
    if (title.empty()) {
        frame.set_status("Enter a production title.", true);
        frame.single_title->SetFocus();
        return;
    }
    std::error_code ignored;
    // The file may have been moved or deleted since it was chosen. The error_code overload returns
    // false for a path that cannot be examined, where the other overload would throw.
    if (!frame.single_file || !std::filesystem::is_regular_file(*frame.single_file, ignored)) {
        frame.set_status("Choose an existing input file.", true);
        frame.choose_single->SetFocus();
        return;
    }
    if (!skip_preflight && !preflight(frame, frame.single_file->filename().string())) {
        frame.set_status("Upload cancelled before any file was sent.");
        return;
    }
    std::shared_ptr<AuphonicClient> service;
    try {
        // An AuphonicError thrown while getting the client ends the start here with its message;
        // nothing has been created or uploaded yet.
        service = frame.client();
    } catch (const AuphonicError& error) {
        frame.set_status(error.what(), true);
        return;
    }

    // Everything the worker needs is read here, on the GUI thread.
    const std::string preset_uuid = preset->uuid;
    // These are copies, so changing the settings on the page while the worker runs does not affect
    // the production already started.
    const AlgorithmSettings algorithms = frame.single_algorithms;
    const OutputSpec output = frame.single_output;
    const ProgrammeDetails programme = frame.single_programme;
    const std::filesystem::path recording = *frame.single_file;
    // Both callbacks capture by value. Each holds a share of the service, so the client stays
    // alive until the last callback is gone, even though this function returns first.
    CreateProduction create = [service, title, preset_uuid, algorithms, output, programme] {
        return service->create_single(title, preset_uuid, algorithms, output, programme);
    };
    // The uuid arrives as an argument because it is not known until the production has been
    // created.
    UploadRecordings upload = [service, recording](const std::string& uuid,
                                                   const ProgressCallback& progress) {
        service->upload_single(uuid, recording, progress);
    };
    frame.run_short("Singletrack production progress",
                    process_worker(service, std::move(create), std::move(upload), frame.output_folder, true,
                                   frame.poll_wait_step),
                    [&frame](const std::any& result) {
                        // The cast throws std::bad_any_cast for any other type, so the worker's
                        // result has to stay a ProductionRecord; change both together.
                        frame.production_complete(std::any_cast<ProductionRecord>(result));
                    });
}

}  // namespace tarnwick
