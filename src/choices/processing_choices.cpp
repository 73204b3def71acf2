/*
 * Describes the audio processing settings as a table of choices whose entries carry the JSON keys
 * they write, and converts between a selection of entry indexes and a settings object. A choice's
 * position in the table is its field number and also indexes the selection, so the order must not
 * change on its own. Towards settings, the writes of the chosen entries are merged and explicit
 * switch-offs are applied last. Back from settings, each choice looks for an entry whose own key
 * and value are present. Entry 0 writes nothing and also stands for no match.
 */
#include "choices/processing_choices.h"

#include <stdexcept>

namespace tarnwick {

namespace {

using Json = nlohmann::json;

// Each amount becomes one entry in this order, so inserting a value shifts the indexes of the
// entries after it.
constexpr int AMOUNTS_DB[] = {3, 6, 9, 12, 15, 18, 24, 30, 36};

// Must be the first entry of a choice: the searches start at index 1 and fall back to 0. Its empty
// writes add nothing to the merged settings.
ProcessingEntry use_preset(std::string label = "Use preset") {
    return {std::move(label), "", Json::object()};
}

// An entry writing `key` = `value`, and its parent switch on when `parent` is given.
ProcessingEntry entry(std::string label, const std::string& key, Json value, const char* parent = nullptr) {
    // A list of pairs that start with a string becomes a JSON object, here {key: value}. The
    // parent switch is written along with it, but only `key` is used to recognise the entry in
    // saved settings. A noise reduction of 6 dB thus writes `denoiseamount` 6 and `denoise` true.
    Json writes = {{key, std::move(value)}};
    if (parent != nullptr) writes[parent] = true;
    return {std::move(label), key, std::move(writes)};
}

// Noise, Reverb and Breath reduction amount: every entry but the first turns
// denoising on, "Off" included.
ProcessingChoice reduction_amount(std::string_view field, std::string label, const std::string& key,
                                  bool has_off) {
    ProcessingChoice choice{field, std::move(label), {use_preset()}};
    // This "Off" is a number and not a false switch, so switches_off does not pick it up and
    // `denoise` is still written as true.
    if (has_off) choice.entries.push_back(entry("Off", key, -1, "denoise"));
    choice.entries.push_back(entry("Method default", key, 0, "denoise"));
    for (int amount : AMOUNTS_DB) {
        choice.entries.push_back(entry(std::to_string(amount) + " dB", key, amount, "denoise"));
    }
    return choice;
}

// "Disabled" writes its key as false and so counts as an explicit switch-off, which wins over the
// true that dependent choices write to the same key.
ProcessingChoice on_off(std::string_view field, std::string label, const std::string& key) {
    return {
        field, std::move(label), {use_preset(), entry("Enabled", key, true), entry("Disabled", key, false)}};
}

// The pushes must follow the numbering of FIELDS and ProcessingField, because the other functions
// find a choice by its position alone.
std::vector<ProcessingChoice> build_choices() {
    std::vector<ProcessingChoice> choices;
    choices.push_back(
        {FIELDS[0],
         "Denoising method",
         {use_preset(), entry("Off", "denoise", false),
          entry("Dynamic denoiser; keeps voice and music", "denoisemethod", "dynamic", "denoise"),
          entry("Speech isolation; removes music and ambience", "denoisemethod", "speech_isolation",
                "denoise"),
          entry("Static denoiser; works without a quiet section; keeps music and ambience", "denoisemethod",
                "static", "denoise"),
          entry("Classic denoiser; automatically uses quiet sections; no separate sample file",
                "denoisemethod", "classic", "denoise")}});
    choices.push_back(reduction_amount(FIELDS[1], "Noise reduction amount", "denoiseamount", false));
    choices.push_back(reduction_amount(FIELDS[2], "Reverb reduction amount", "deverbamount", true));
    choices.push_back(reduction_amount(FIELDS[3], "Breath reduction amount", "debreathamount", true));
    // The entries have two different own keys, `dehumamount` and `dehum`. Settings with
    // `dehumamount` -1 and `dehum` 50 show two of them, and "Off" wins because it stands first.
    choices.push_back(
        {FIELDS[4],
         "Electrical hum reduction",
         {use_preset(), entry("Off", "dehumamount", -1, "denoise"),
          entry("Auto frequency", "dehum", 0, "denoise"), entry("50 hertz", "dehum", 50, "denoise"),
          entry("60 hertz", "dehum", 60, "denoise")}});
    choices.push_back(
        {FIELDS[5],
         "Voice filtering and enhancement",
         {use_preset(), entry("High-pass filter", "filtermethod", "hipfilter", "filtering"),
          entry("Voice AutoEQ", "filtermethod", "autoeq", "filtering"),
          entry("Voice AutoEQ plus bandwidth extension", "filtermethod", "bwe", "filtering"),
          entry("Studio Voice Beta; may alter voices", "filtermethod", "studiovoice", "filtering"),
          entry("Disable filtering", "filtering", false)}});
    choices.push_back(on_off(FIELDS[6], "Adaptive leveler on or off", "leveler"));

    ProcessingChoice strength{FIELDS[7], "Adaptive leveler strength", {use_preset()}};
    // Steps of ten from 0 to 100 give eleven entries after the first; 70 percent is index 8.
    for (int percent = 0; percent <= 100; percent += 10) {
        strength.entries.push_back(
            entry(std::to_string(percent) + " percent", "levelerstrength", percent, "leveler"));
    }
    choices.push_back(std::move(strength));

    choices.push_back({FIELDS[8],
                       "Compression method",
                       {use_preset("Use preset compression method"),
                        entry("Automatic compression", "compressor", "auto", "leveler"),
                        entry("Soft compression", "compressor", "soft", "leveler"),
                        entry("Medium compression", "compressor", "medium", "leveler"),
                        entry("Hard compression", "compressor", "hard", "leveler"),
                        entry("Compression off", "compressor", "off", "leveler")}});
    choices.push_back(on_off(FIELDS[9], "Loudness normalization", "normloudness"));
    choices.push_back({FIELDS[10],
                       "Loudness measurement",
                       {use_preset(), entry("Program loudness", "loudnessmethod", "program", "normloudness"),
                        entry("Dialog loudness", "loudnessmethod", "dialog", "normloudness"),
                        entry("RMS for Audible or ACX", "loudnessmethod", "rms", "normloudness")}});

    ProcessingChoice target{FIELDS[11], "Target loudness", {use_preset()}};
    // The index is the value plus 32: -31 is entry 1, -16 is entry 16 and -13 is entry 19. A saved
    // value between two whole numbers, such as -16.5, matches none and shows as entry 0.
    for (int value = -31; value <= -13; ++value) {
        target.entries.push_back(
            entry(std::to_string(value) + " LUFS", "loudnesstarget", value, "normloudness"));
    }
    choices.push_back(std::move(target));
    return choices;
}

// An entry that writes a treatment switch as false is an explicit switch-off.
bool switches_off(const ProcessingEntry& entry) {
    const auto own = entry.writes.find(entry.key);
    // The type test has to come before get<bool>, which throws for a number or a string.
    return own != entry.writes.end() && own->is_boolean() && !own->get<bool>();
}

// Meant for entries from index 1 on, since entry 0 has no write to compare with.
bool shows(const ProcessingEntry& entry, const Json& settings) {
    const auto saved = settings.find(entry.key);
    // JSON equality: numbers compare by value (6 == 6.0), never equal to a boolean or a string.
    return saved != settings.end() && *saved == entry.writes.at(entry.key);
}

// Switch-offs are searched first because saved settings can hold a method beside a false switch.
// With `filtering` false and `filtermethod` "autoeq", entries 2 and 5 both show; the first pass
// picks 5, "Disable filtering", where a single pass would stop at 2.
std::size_t entry_for(const ProcessingChoice& choice, const Json& settings) {
    for (std::size_t index = 1; index < choice.entries.size(); ++index) {
        if (switches_off(choice.entries[index]) && shows(choice.entries[index], settings)) return index;
    }
    for (std::size_t index = 1; index < choice.entries.size(); ++index) {
        if (shows(choice.entries[index], settings)) return index;
    }
    return 0;
}

}  // namespace

const std::vector<ProcessingChoice>& processing_choices() {
    static const std::vector<ProcessingChoice> CHOICES = build_choices();
    return CHOICES;
}

const ProcessingChoice& processing_choice(ProcessingField field) {
    return processing_choices().at(static_cast<std::size_t>(field));
}

AlgorithmSettings settings_for(const ProcessingSelection& selection) {
    const auto& choices = processing_choices();
    AlgorithmSettings settings = Json::object();
    for (std::size_t field = 0; field < choices.size(); ++field) {
        // Later choices overwrite keys of earlier ones, so an amount can turn `denoise` back to
        // true after "Off". An index past the entries throws here, which is why the next loop can
        // index without a check.
        settings.update(choices[field].entries.at(selection[field]).writes);
    }
    // Restores the switch-offs the merge may have overwritten. Denoising "Off" with a noise
    // reduction of 6 dB leaves the first loop with `denoise` true; this sets it to false and keeps
    // `denoiseamount` 6.
    for (std::size_t field = 0; field < choices.size(); ++field) {
        const ProcessingEntry& chosen = choices[field].entries[selection[field]];
        if (switches_off(chosen)) settings[chosen.key] = false;
    }
    return settings;
}

ProcessingSelection selection_for(const AlgorithmSettings& settings) {
    ProcessingSelection selection{};
    // Settings that are no object, null included, select entry 0 in every field.
    if (!settings.is_object()) return selection;
    const auto& choices = processing_choices();
    for (std::size_t field = 0; field < choices.size(); ++field) {
        selection[field] = entry_for(choices[field], settings);
    }
    return selection;
}

// Carries over to a track only the fields whose index differs between `opened` and `current`; a
// field changed and then set back keeps the track's own choice. If noise reduction opened at 6 dB
// and now stands at 9 dB, the track gets 9 dB and its other choices stay. The result is rebuilt
// from entries, so it holds only keys that entries write.
AlgorithmSettings apply_changed_to(const AlgorithmSettings& track_settings, const ProcessingSelection& opened,
                                   const ProcessingSelection& current) {
    ProcessingSelection merged = selection_for(track_settings);
    for (std::size_t field = 0; field < merged.size(); ++field) {
        if (current[field] != opened[field]) merged[field] = current[field];
    }
    return settings_for(merged);
}

bool needs_studio_voice_confirmation(const ProcessingSelection& selection) {
    const ProcessingChoice& filtering = processing_choice(ProcessingField::FILTERING);
    const std::size_t index = selection[static_cast<std::size_t>(ProcessingField::FILTERING)];
    // The range test comes first because the entry is indexed unchecked. Entries that write no
    // `filtermethod`, such as "Use preset" and "Disable filtering", yield the empty default and
    // need no confirmation.
    return index < filtering.entries.size() &&
           filtering.entries[index].writes.value("filtermethod", "") == "studiovoice";
}

}  // namespace tarnwick
