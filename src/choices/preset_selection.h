#pragma once

// What a loaded preset list does to the three preset choices, decided without
// any window: the entries of each choice, which entry is selected, and the
// message that reports the load. Pure functions; any thread; never throw.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "service/preset_record.h"

namespace tarnwick {

// The first entry of every preset choice.
inline constexpr const char* MANUAL_PRESET_NAME = "No preset; use custom settings";

// The production sections that carry a preset choice, in the order in which
// a load updates them. Values index PresetSelections.
enum class PresetSection { singletrack = 0, batch = 1, multitrack = 2 };
inline constexpr std::size_t PRESET_SECTION_COUNT = 3;

// The section a load reports back to: its choice gets the focus after an
// interactive load and the caller's identifier to select. Default Singletrack.
using PresetTarget = PresetSection;

// The visible kind of a section: "Singletrack", "Batch" or "Multitrack".
std::string preset_section_kind(PresetSection section);

// The entry "No preset; use custom settings", with an empty identifier.
PresetRecord manual_preset_entry();

// One choice after a load: its entries (the manual entry first) and the index
// of the selected one.
struct PresetChoiceContents {
    std::vector<PresetRecord> entries;
    std::size_t selection = 0;
};

struct AppliedPresetLists {
    std::vector<PresetRecord> single_presets;                        // is_multitrack false, in loaded order
    std::vector<PresetRecord> multi_presets;                         // is_multitrack true, in loaded order
    std::array<PresetChoiceContents, PRESET_SECTION_COUNT> choices;  // indexed by PresetSection
    std::string message;
};

// Applies `loaded` to the three choices. `selected_uuids` holds each choice's
// currently selected identifier (empty when nothing valid is selected);
// `select_uuid`, when given, replaces the remembered identifier in the
// target's choice only. A wanted identifier that no entry has, or an empty
// one, selects the manual entry.
AppliedPresetLists apply_preset_list(const std::vector<PresetRecord>& loaded,
                                     const std::array<std::string, PRESET_SECTION_COUNT>& selected_uuids,
                                     PresetTarget target, const std::optional<std::string>& select_uuid);

// The index of the first entry whose identifier is `wanted`, else 0 (the
// manual entry).
std::size_t preset_entry_index(const std::vector<PresetRecord>& entries, const std::string& wanted);

// The preset to select after the entry at `position` of `entries` (the
// manual entry being position 0) is deleted: the saved preset that moves into
// its place, or the new last one when the last was deleted; nothing when no
// other saved preset remains.
std::optional<std::string> preset_after_deletion(const std::vector<PresetRecord>& entries,
                                                 std::size_t position);

// "Loaded {single} singletrack and {multi} multitrack presets.", with the
// manual-settings sentence when no multitrack preset was loaded.
std::string presets_loaded_message(std::size_t single_count, std::size_t multi_count);

// Whether a quiet start-up load may still apply its result: no newer load
// began since (the generation it remembered is still current) and the key
// held now is the one it loaded with.
bool startup_load_is_current(int remembered_generation, int current_generation,
                             const std::optional<std::string>& remembered_key,
                             const std::optional<std::string>& current_key);

}  // namespace tarnwick
