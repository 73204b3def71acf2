/*
 * Collects the programme's text fields and a cover image path and returns them together. The
 * constructor makes a text control for each entry of PROGRAMME_FIELDS and stores it in `fields` by
 * key, which is how values() finds it again. values() loops: it shows the window, checks what it
 * holds, and either returns or explains the problem and shows the window again, with
 * focus_on_show_ telling the show handler where the focus goes. choose_artwork() checks that an
 * image can be decoded when it is picked; values() checks only that the file still exists.
 */
#include "dialogs/programme_dialog.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/text_trim.h"
#include "base/utf8_path.h"
#include "choices/programme_fields.h"
#include "platform/image_check.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// The error_code overload returns false instead of throwing, so a missing file, a folder and a
// path that cannot be examined all count as no file.
bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool is_readable_artwork(const std::filesystem::path& path) {
    // The name and existence checks come first, so an image is decoded only when both pass.
    if (!has_artwork_extension(path) || !is_existing_file(path)) return false;
    std::string extension = path.extension().string();
    // Without lower-casing, "COVER.PNG" would not equal ".png" below and would be decoded as a
    // JPEG, the kind used for every other ending. The unsigned char parameter matters because
    // tolower() is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Loaded as the kind its name promises: a GIF renamed to .png is refused,
    // since the service is sent the file under that name.
    return platform::image_decodes(
        path, extension == ".png" ? platform::ImageKind::png : platform::ImageKind::jpeg);
}

ProgrammeDialog::ProgrammeDialog(wxWindow* parent, const ProgrammeDetails& initial, Prompts& prompts,
                                 std::filesystem::path artwork_folder)
    : wxDialog(parent, wxID_ANY, "Programme information and artwork", wxDefaultPosition, wxSize(760, 590),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      prompts_(prompts),
      artwork_folder_(std::move(artwork_folder)) {
    present_as_dialog(this);
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    panel->SetName(wxString());
    panel->SetScrollRate(0, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);

    column->Add(
        introduction_text(new wxStaticText(
            panel, wxID_ANY, "Blank fields keep any information supplied by the preset or recording.")),
        0, wxALL, 5);

    for (const ProgrammeField& field : PROGRAMME_FIELDS) {
        const bool multi_line = field.key == "summary";
        const std::string help = std::string(field.help) + std::string(PROGRAMME_FIELD_HELP_END);
        auto* control =
            named_text_control(panel, std::string(field.label), help,
                               wx(programme_field_text(initial, field.key)), multi_line ? wxTE_MULTILINE : 0);
        // At least 70 pixels high; -1 sets no minimum width.
        if (multi_line) control->SetMinSize(wxSize(-1, 70));
        add_labeled(panel, column, wx(field.label) + ":", control);
        fields[std::string(field.key)] = control;
    }

    artwork_field = named_text_control(panel, "Cover artwork file",
                                       "The JPEG or PNG image selected for this programme. Browse chooses an "
                                       "image. Clear artwork choice returns to any artwork supplied by the "
                                       "preset or recording.",
                                       wx(programme_image(initial)), wxTE_READONLY);
    add_labeled(panel, column, "Cover artwork:", artwork_field);

    browse_button =
        name(new wxButton(panel, wxID_ANY, "Browse for artwork"), "Browse for cover artwork",
             "Choose an existing JPEG or PNG image. It is uploaded with the full production after "
             "you confirm starting it. Choosing it here uploads nothing.");
    clear_button = name(new wxButton(panel, wxID_ANY, "Clear artwork choice"), "Clear artwork choice",
                        "Stops using the image chosen in this window. Any artwork in the preset or recording "
                        "is kept.");
    set_control_shortcut(browse_button, "Alt+B");
    set_control_shortcut(clear_button, "Alt+C");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(browse_button, 0);
    row->Add(clear_button, 0, wxLEFT, 8);
    column->Add(row, 0, wxALL, 5);
    panel->SetSizer(column);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    outer->Add(dialog_buttons(this, this), 0, wxEXPAND | wxALL, 8);
    SetSizer(outer);
    Layout();

    browse_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { choose_artwork(); });
    // An empty field is how the dialog records that no artwork is chosen; values() and
    // choose_artwork() both test for it.
    clear_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { artwork_field->ChangeValue(wxString()); });
    // Runs each time the window is shown, so also after a failed check in values(). focus_on_show_
    // counts for one showing only: it is cleared here, and the artist field is the target again
    // next time.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        wxWindow* target = focus_on_show_ != nullptr ? focus_on_show_ : fields.at("artist");
        focus_on_show_ = nullptr;
        // Deferred until the show event has been handled. The target is captured by value, since
        // focus_on_show_ has already been reset.
        CallAfter([target] { target->SetFocus(); });
    });
}

std::optional<ProgrammeDetails> ProgrammeDialog::values() {
    // Each pass ends in a return or in a continue that shows the same window again, its controls
    // still holding what the user entered.
    while (true) {
        if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;

        nlohmann::json metadata = nlohmann::json::object();
        bool episode_valid = true;
        for (const ProgrammeField& field : PROGRAMME_FIELDS) {
            const std::string text = trimmed(utf8(fields.at(std::string(field.key))->GetValue()));
            // A blank field adds no key instead of an empty string; a field holding only spaces
            // trims to nothing and is skipped too.
            if (text.empty()) continue;
            if (field.key == "track") {
                // The episode number is stored as a number, the other fields as text. The break
                // leaves only the loop over the fields, so episode_valid carries the failure out
                // to the check below. The half-filled metadata is dropped, because the next pass
                // starts from an empty object.
                const auto number = parse_episode_number(text);
                if (!number) {
                    episode_valid = false;
                    break;
                }
                metadata["track"] = *number;
            } else {
                metadata[std::string(field.key)] = text;
            }
        }
        if (!episode_valid) {
            prompts_.message_box(this, "Enter an episode number of 1 or more, or leave it blank.",
                                 "Check episode number", Prompts::Style::warning);
            focus_on_show_ = fields.at("track");
            fields.at("track")->SetFocus();
            continue;
        }

        const std::string image = utf8(artwork_field->GetValue());
        // An empty path means no artwork and passes. A path that came with the initial details is
        // checked here as well as one picked in this window.
        if (!image.empty() && !is_existing_file(path_from_utf8(image))) {
            prompts_.message_box(
                this, "The artwork file is no longer available. Choose it again or clear the choice.",
                "Check artwork", Prompts::Style::warning);
            focus_on_show_ = browse_button;
            continue;
        }
        // Both keys are present even when nothing was filled in: metadata is then an empty object
        // and image an empty string.
        return ProgrammeDetails{{"metadata", std::move(metadata)}, {"image", image}};
    }
}

void ProgrammeDialog::choose_artwork() {
    const std::string current = utf8(artwork_field->GetValue());
    std::filesystem::path folder = artwork_folder_;
    // The chooser opens beside the current artwork: for "/art/show/cover.png" it starts in
    // "/art/show".
    if (!current.empty()) folder = path_from_utf8(current).parent_path();
    const auto chosen =
        prompts_.open_file(this, "Choose cover artwork", folder, "JPEG or PNG images|*.jpg;*.jpeg;*.png");
    if (!chosen) return;
    if (!is_readable_artwork(*chosen)) {
        prompts_.message_box(this, "Choose a readable JPEG or PNG image.", "Artwork not selected",
                             Prompts::Style::warning);
        return;
    }
    // Stored as an absolute path, so that later use does not depend on the working directory.
    // Reached only after the image was decoded; cancelling or a refused file leaves the field as
    // it was.
    artwork_field->ChangeValue(wx(std::filesystem::absolute(*chosen).string()));
}

}  // namespace tarnwick
