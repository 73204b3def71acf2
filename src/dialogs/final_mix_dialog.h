#pragma once

#include <wx/dialog.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "choices/track_choices.h"
#include "service/preset_record.h"
#include "service/service_types.h"

class wxChoice;

namespace tarnwick {

class Prompts;

inline constexpr const char* FINAL_MIX_MEASUREMENT = "Final mix loudness measurement";
inline constexpr const char* FINAL_MIX_TARGET = "Final mix target loudness";

// The first stage of the final mix settings: the loudness measurement and
// target of the finished mix. Built for one opening; the caller owns it (a
// stack object or Destroy()). `prompts` must outlive it. `preset` (the chosen
// multitrack preset, may be null) is only read while constructing: its
// loudness method names the target unit while the measurement is left to it.
// GUI thread only; nothing here throws once constructed.
class FinalMixDialog : public wxDialog {
public:
    FinalMixDialog(wxWindow* parent, const AlgorithmSettings& final_mix, const PresetRecord* preset,
                   Prompts& prompts);

    // Shows the dialog through `prompts` (modally). Nothing after Cancel or
    // Escape; otherwise the pending final mix (an empty object when both
    // choices are left to the preset).
    std::optional<AlgorithmSettings> values();

    FinalMixSelection selection() const;

    // Relabels the target entries with the unit of the chosen measurement, or
    // of the preset's while the measurement is left to the preset.
    void on_measurement_changed();

    wxChoice* measurement_choice = nullptr;  // owned by the dialog
    wxChoice* target_choice = nullptr;       // owned by the dialog

private:
    Prompts& prompts_;
    nlohmann::json preset_;  // the preset's `algorithms`, or an empty object
};

}  // namespace tarnwick
