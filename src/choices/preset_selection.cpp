/*
 * Turns a loaded preset list into the contents of the three preset choices and works out which
 * entry each one selects. The list is split by kind, each choice gets the manual entry followed by
 * the presets of its kind, and the wanted identifier is then looked up among those entries.
 * Position 0 is the manual entry, so it also serves as the answer when a lookup finds nothing.
 */
#include "choices/preset_selection.h"

#include <algorithm>

#include "base/counted_text.h"

namespace tarnwick {

std::string preset_section_kind(PresetSection section) {
    switch (section) {
        case PresetSection::singletrack:
            return "Singletrack";
        case PresetSection::batch:
            return "Batch";
        case PresetSection::multitrack:
            return "Multitrack";
    }
    // Reached only by a value that is none of the enumerators.
    return "Singletrack";
}

PresetRecord manual_preset_entry() {
    PresetRecord entry;
    entry.preset_name = MANUAL_PRESET_NAME;
    return entry;
}

std::size_t preset_entry_index(const std::vector<PresetRecord>& entries, const std::string& wanted) {
    // An empty identifier would match the manual entry itself; saying so
    // explicitly keeps a preset without identifier from ever being chosen.
    if (wanted.empty()) return 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].uuid == wanted) return i;
    }
    return 0;
}

std::optional<std::string> preset_after_deletion(const std::vector<PresetRecord>& entries,
                                                 std::size_t position) {
    // A position past the end names no entry, so no saved preset is excluded below.
    const std::string deleted = position < entries.size() ? entries[position].uuid : std::string();
    std::vector<std::string> remaining;
    for (const PresetRecord& entry : entries) {
        // Presets without an identifier are left out, as they could not be selected by one.
        if (!entry.uuid.empty() && entry.uuid != deleted) remaining.push_back(entry.uuid);
    }
    // Returning here also keeps `remaining.size() - 1` from wrapping round.
    if (remaining.empty()) return std::nullopt;
    // Positions count the manual entry but `remaining` does not, hence the minus one. With A, B
    // and C after the manual entry, deleting B (position 2) gives index 1 of A, C, which is C.
    // Deleting C (position 3) gives 2, cut to 1, which is B.
    const std::size_t wanted = position == 0 ? 0 : position - 1;
    return remaining[std::min(wanted, remaining.size() - 1)];
}

AppliedPresetLists apply_preset_list(const std::vector<PresetRecord>& loaded,
                                     const std::array<std::string, PRESET_SECTION_COUNT>& selected_uuids,
                                     PresetTarget target, const std::optional<std::string>& select_uuid) {
    AppliedPresetLists applied;
    for (const auto& preset : loaded) {
        (preset.is_multitrack ? applied.multi_presets : applied.single_presets).push_back(preset);
    }
    // The index doubles as the section value, so the enumerators must run from 0 without gaps.
    for (std::size_t index = 0; index < PRESET_SECTION_COUNT; ++index) {
        const auto section = static_cast<PresetSection>(index);
        // Singletrack and Batch offer the same presets.
        const auto& presets =
            section == PresetSection::multitrack ? applied.multi_presets : applied.single_presets;
        auto& choice = applied.choices[index];
        choice.entries.reserve(presets.size() + 1);
        choice.entries.push_back(manual_preset_entry());
        choice.entries.insert(choice.entries.end(), presets.begin(), presets.end());
        // A `select_uuid` that is given but empty still replaces the remembered identifier, and so
        // moves the target to the manual entry.
        const std::string& wanted = select_uuid && section == target ? *select_uuid : selected_uuids[index];
        choice.selection = preset_entry_index(choice.entries, wanted);
    }
    applied.message = presets_loaded_message(applied.single_presets.size(), applied.multi_presets.size());
    return applied;
}

std::string presets_loaded_message(std::size_t single_count, std::size_t multi_count) {
    std::string message =
        single_count != 1 && multi_count != 1
            ? "Loaded " + std::to_string(single_count) + " singletrack and " + std::to_string(multi_count) +
                  " multitrack presets."
            : "Loaded " + counted(single_count, "singletrack preset", "singletrack presets") + " and " +
                  counted(multi_count, "multitrack preset", "multitrack presets") + ".";
    if (multi_count == 0) {
        message += " No saved multitrack presets were found; the manual settings option is available.";
    }
    return message;
}

bool startup_load_is_current(int remembered_generation, int current_generation,
                             const std::optional<std::string>& remembered_key,
                             const std::optional<std::string>& current_key) {
    // Two absent keys compare equal, so a load begun without a key stays current while there is
    // still none.
    return remembered_generation == current_generation && remembered_key == current_key;
}

}  // namespace tarnwick
