#pragma once

#include <wx/dialog.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "choices/processing_choices.h"
#include "service/preset_record.h"
#include "service/service_types.h"

class wxChoice;

namespace tarnwick {

class Prompts;

// The processing settings window: one choice per entry of FIELDS, each
// starting with an entry that leaves the matter to the preset. Built for one
// opening; the caller owns it (a stack object or Destroy()) and keeps the
// result. `prompts` must outlive the dialog. `preset` is only read while
// constructing: its `algorithms` change help texts and the target unit, never
// what is written. GUI thread only; nothing here throws once constructed.
// The title when the caller has none of its own.
inline constexpr const char* PROCESSING_DIALOG_TITLE = "Processing settings";

class ProcessingDialog : public wxDialog {
public:
    ProcessingDialog(wxWindow* parent, const std::string& title, const AlgorithmSettings& initial,
                     const PresetRecord* preset, Prompts& prompts);

    // Shows the dialog through `prompts` (modally). The settings the choices
    // stand for after OK; nothing after Cancel or Escape, or when the user
    // declines the Studio Voice Beta confirmation (which discards the opening).
    std::optional<AlgorithmSettings> values();

    // The settings for the choices shown now.
    AlgorithmSettings serialize() const;

    // Shows the choices that stand for `settings` (a value no entry represents
    // shows "Use preset"), relabelling the dependent entries.
    void load_values(const AlgorithmSettings& settings);

    // The entry index of every control, in FIELDS order.
    ProcessingSelection selection() const;

    // Selects `selection` (indices past a choice's end are ignored) and relabels
    // as a user's changes would.
    void select(const ProcessingSelection& selection);

    // One track of several edited together: the controls whose index differs
    // from `opened` are applied to the track's own settings. The controls show
    // the user's choices again afterwards.
    AlgorithmSettings apply_changed_to(const AlgorithmSettings& track_settings,
                                       const ProcessingSelection& opened);

    // The control of `field`; owned by the dialog.
    wxChoice* choice(ProcessingField field) const { return choices_[static_cast<std::size_t>(field)]; }

private:
    // The method-default entries follow the denoising method, the target
    // entries the loudness unit; selections stay where they are.
    void relabel();

    Prompts& prompts_;
    nlohmann::json preset_;  // the preset's `algorithms`, or an empty object
    std::array<wxChoice*, FIELDS.size()> choices_{};
};

}  // namespace tarnwick
