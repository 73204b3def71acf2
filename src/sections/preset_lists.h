#pragma once

// Loading the account's presets into the preset choices of the sections:
// interactively under the progress dialog, or quietly in the background at
// start. GUI thread only, unless stated otherwise.

#include <optional>
#include <string>
#include <vector>

#include "choices/preset_selection.h"
#include "service/preset_record.h"

namespace tarnwick {

class SectionHost;

// Loads all presets once for the three choices the host hands out. Interactive
// mode runs under the progress dialog "Loading presets" and focuses the
// target's choice; a failure or cancellation is reported by the progress
// dialog's rules. Start-up mode does nothing without a key, and otherwise
// starts one background thread whose result is applied only while the host's
// window exists, no newer load has begun and the key is unchanged. Never
// throws.
void load_all_presets(SectionHost& host, PresetTarget target = PresetTarget::singletrack,
                      const std::optional<std::string>& select_uuid = std::nullopt, bool startup = false);

// Replaces the entries of the three choices by `presets`, keeping each
// choice's selection where its preset still exists (or selecting
// `select_uuid` in the target's choice), keeps the lists in the session and
// reports the count: announced in interactive mode (which then focuses the
// target's choice); in start-up mode quietly and only while the status still
// reads "Ready.".
void apply_loaded_presets(SectionHost& host, const std::vector<PresetRecord>& presets, PresetTarget target,
                          const std::optional<std::string>& select_uuid, bool startup);

}  // namespace tarnwick
