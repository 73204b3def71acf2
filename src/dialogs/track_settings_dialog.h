#pragma once

#include <wx/dialog.h>

#include <cstddef>
#include <optional>
#include <string>

#include "choices/track_choices.h"
#include "service/track.h"

class wxChoice;

namespace tarnwick {

class Prompts;

// The accessible names of the mix dialog's choices, in order.
inline constexpr const char* ROLE_IN_MIX = "Role in mix";
inline constexpr const char* COMPRESSION = "Compression";
inline constexpr const char* TRACK_GAIN = "Track gain";

// The mix settings window: how the selected tracks sit in the mix (role,
// compression, gain), showing the first selected track. Built for one opening;
// the caller owns it (a stack object or Destroy()). `prompts` must outlive it.
// GUI thread only; nothing here throws once constructed.
class TrackSettingsDialog : public wxDialog {
public:
    TrackSettingsDialog(wxWindow* parent, std::size_t selected_count, const Track& first, Prompts& prompts);

    // Shows the dialog through `prompts` (modally). Nothing after Cancel or
    // Escape; otherwise the three fields, each empty on its first entry.
    std::optional<MixSettings> values();

    // The entry index of Role in mix, Compression and Track gain.
    MixSelection selection() const;

    wxChoice* role_choice = nullptr;         // owned by the dialog
    wxChoice* compression_choice = nullptr;  // owned by the dialog
    wxChoice* gain_choice = nullptr;         // owned by the dialog

private:
    Prompts& prompts_;
};

}  // namespace tarnwick
