#pragma once

// Loading the account's presets into the three preset choices of the main
// window: interactively under the progress dialog, or quietly in the
// background at start. GUI thread only, unless stated otherwise.

#include <optional>
#include <string>
#include <vector>

#include "productions/preset_selection.h"
#include "service/preset_record.h"

namespace tarnwick {

class MainFrame;

// Builds the preset area at the top of the Singletrack, Batch and Multitrack
// pages, stores the controls in the frame's members and binds the Refresh
// buttons. Call once, before the main window's button help pass.
void build_preset_areas(MainFrame& frame);

// Loads all presets once for the three choices. Interactive mode runs under
// the progress dialog "Loading presets" and focuses the target's choice; a
// failure or cancellation is reported by the progress dialog's rules. Start-up
// mode does nothing without a key, and otherwise starts one background thread
// whose result is applied only while the window exists, no newer load has
// begun and the key is unchanged. Never throws.
void load_all_presets(MainFrame& frame, PresetTarget target = PresetTarget::singletrack,
                      const std::optional<std::string>& select_uuid = std::nullopt, bool startup = false);

// Replaces the entries of the three choices by `presets`, keeping each
// choice's selection where its preset still exists (or selecting
// `select_uuid` in the target's choice), and reports the count: announced in
// interactive mode (which then focuses the target's choice); in start-up mode
// quietly and only while the status still reads "Ready.".
void apply_loaded_presets(MainFrame& frame, const std::vector<PresetRecord>& presets, PresetTarget target,
                          const std::optional<std::string>& select_uuid, bool startup);

// The selected entry of the multitrack (true) or singletrack choice, or
// nothing when no valid entry is selected. The manual entry counts.
std::optional<PresetRecord> chosen_preset(const MainFrame& frame, bool multitrack);
// The selected entry of the Batch choice, or nothing.
std::optional<PresetRecord> chosen_batch_preset(const MainFrame& frame);

}  // namespace tarnwick
