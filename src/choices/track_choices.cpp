/*
 * Translates between stored mix or loudness values and the entry indices a dialog shows, in both
 * directions. Index 0 stands for the preset throughout: reading falls back to it for values
 * without an entry, and writing turns it into an empty string, no gain or no key. Reading is
 * lenient while writing throws on an index past the end, so bad saved data still opens a dialog
 * but a bad selection is not stored. The measurement entries are borrowed from the processing
 * choices, so both dialogs offer the same ones.
 */
#include "choices/track_choices.h"

#include <stdexcept>

#include "choices/processing_choices.h"

namespace tarnwick {

namespace {

constexpr int MIN_TARGET = -31;
constexpr int MAX_TARGET = -13;

// The search starts at 1 because entry 0 has the empty value; an unknown value therefore looks the
// same as one left to the preset.
std::size_t index_of(const std::vector<ValueEntry>& entries, const std::string& value) {
    if (value.empty()) return 0;
    for (std::size_t index = 1; index < entries.size(); ++index) {
        if (entries[index].value == value) return index;
    }
    return 0;
}

const std::string& value_at(const std::vector<ValueEntry>& entries, std::size_t index) {
    if (index >= entries.size()) throw std::out_of_range("No such mix entry.");
    return entries[index].value;
}

std::string string_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Entries after the first must each write "loudnessmethod": the functions below read it with at(),
// which throws when the key is absent.
const std::vector<ProcessingEntry>& measurement_entries() {
    return processing_choice(ProcessingField::LOUDNESS_METHOD).entries;
}

}  // namespace

const std::vector<ValueEntry>& role_entries() {
    static const std::vector<ValueEntry> entries = {
        {"Use preset role", ""},           {"Automatic", "auto"},
        {"Foreground", "foreground"},      {"Background", "background"},
        {"Ducking background", "ducking"}, {"Unchanged", "unchanged"},
    };
    return entries;
}

const std::vector<ValueEntry>& compression_entries() {
    static const std::vector<ValueEntry> entries = {
        {"Use preset compression", ""}, {"Automatic", "auto"}, {"Soft", "soft"},
        {"Medium", "medium"},           {"Hard", "hard"},      {"Off", "off"},
    };
    return entries;
}

std::vector<std::string> gain_labels() {
    std::vector<std::string> labels = {"Use preset gain"};
    for (int gain = MIN_TRACK_GAIN; gain <= MAX_TRACK_GAIN; ++gain)
        labels.push_back(std::to_string(gain) + " dB");
    return labels;
}

MixSelection mix_selection_for(const Track& track) {
    std::string compressor = string_member(track.algorithms, "compressor");
    // The mix field counts only when the processing settings hold no compressor text. A name there
    // that has no entry still wins and shows the first entry, even if the mix field holds a known
    // one.
    if (compressor.empty()) compressor = track.compressor;
    std::size_t gain = 0;
    if (track.gain && *track.gain >= MIN_TRACK_GAIN && *track.gain <= MAX_TRACK_GAIN) {
        // Index 0 is taken by the preset, hence the + 1: -30 dB becomes 1, 0 dB becomes 31 and 6
        // dB becomes 37. A gain of 0 dB is thus distinct from no gain.
        gain = static_cast<std::size_t>(*track.gain - MIN_TRACK_GAIN + 1);
    }
    return {index_of(role_entries(), track.role), index_of(compression_entries(), compressor), gain};
}

MixSettings mix_settings_for(const MixSelection& selection) {
    MixSettings settings{value_at(role_entries(), selection[0]),
                         value_at(compression_entries(), selection[1]), std::nullopt};
    // Gain has no entry table to check against, so its limit is worked out from the range: 6 + 30
    // + 1 = 37 is the last valid index.
    if (selection[2] > static_cast<std::size_t>(MAX_TRACK_GAIN - MIN_TRACK_GAIN + 1)) {
        throw std::out_of_range("No such gain entry.");
    }
    // Reverses the offset of mix_selection_for: index 31 gives -30 - 1 + 31 = 0 dB. Index 0 leaves
    // the gain unset.
    if (selection[2] > 0) settings.gain = MIN_TRACK_GAIN - 1 + static_cast<int>(selection[2]);
    return settings;
}

std::vector<std::string> final_measurement_labels() {
    std::vector<std::string> labels;
    for (const ProcessingEntry& entry : measurement_entries()) labels.push_back(entry.label);
    return labels;
}

std::vector<std::string> final_target_labels(const std::string& unit) {
    std::vector<std::string> labels = {"Use preset"};
    for (int target = MIN_TARGET; target <= MAX_TARGET; ++target) {
        labels.push_back(std::to_string(target) + " " + unit);
    }
    return labels;
}

FinalMixSelection final_mix_selection_for(const AlgorithmSettings& final_mix) {
    FinalMixSelection selection;
    const std::string method = string_member(final_mix, "loudnessmethod");
    const auto& entries = measurement_entries();
    // An empty method skips the loop and keeps index 0, the entry that has no "loudnessmethod" to
    // compare with.
    for (std::size_t index = 1; index < entries.size() && !method.empty(); ++index) {
        if (entries[index].writes.at("loudnessmethod") == method) selection.measurement = index;
    }
    if (final_mix.is_object()) {
        const auto target = final_mix.find("loudnesstarget");
        // Only whole JSON numbers match an entry; a saved -23.0 is a floating-point value and
        // shows the preset.
        if (target != final_mix.end() && target->is_number_integer()) {
            const auto value = target->get<long long>();
            if (value >= MIN_TARGET && value <= MAX_TARGET) {
                // -31 becomes 1, -23 becomes 9 and -13 becomes 19, in step with the rows of
                // final_target_labels.
                selection.target = static_cast<std::size_t>(value - MIN_TARGET + 1);
            }
        }
    }
    return selection;
}

AlgorithmSettings final_mix_for(const FinalMixSelection& selection) {
    const auto& entries = measurement_entries();
    if (selection.measurement >= entries.size() ||
        selection.target > static_cast<std::size_t>(MAX_TARGET - MIN_TARGET + 1)) {
        throw std::out_of_range("No such final mix entry.");
    }
    AlgorithmSettings result = AlgorithmSettings::object();
    if (selection.measurement > 0) {
        result["loudnessmethod"] = entries[selection.measurement].writes.at("loudnessmethod");
    }
    // Index 9 gives -31 - 1 + 9 = -23, the reverse of final_mix_selection_for.
    if (selection.target > 0) result["loudnesstarget"] = MIN_TARGET - 1 + static_cast<int>(selection.target);
    // Must follow both writes, since it tests whether either of them added a key.
    if (!result.empty()) result["normloudness"] = true;
    return result;
}

}  // namespace tarnwick
