/*
 * Builds the help text shown for a setting and its current choice. choice_help looks up the topic,
 * lets rule_note try to derive a detail note from the wording of the two labels, and hands both to
 * render_topic, which falls back to the topic's own note and then to INHERIT. The helpers in the
 * unnamed namespace read the choice label as text, so the exact wording and units of the labels
 * decide which note appears.
 */
#include "help/help_topics.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <stdexcept>

#include "help/help_data.h"

namespace tarnwick {

const std::map<std::string, Topic>& TOPICS = help_data::topic_table();

namespace {

bool starts_with_use_preset(std::string_view label) {
    return label.starts_with("Use preset");
}

std::string_view first_word(std::string_view text) {
    // Without a space, find gives npos and substr returns the whole text, so "100" and "100
    // percent" both yield "100".
    return text.substr(0, text.find(' '));
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Compares text, not numbers: exactly "0" and "100" get the end-point notes, and anything else
// before " percent" counts as intermediate.
std::optional<std::string> percent_note(std::string_view selected) {
    const std::string_view value = first_word(selected);
    if (value == "0") return "Uses the minimum leveling strength.";
    if (value == "100") return "Uses the maximum leveling strength.";
    return "Uses an intermediate leveling strength; increasing it brings passages closer in volume.";
}

std::optional<std::string> gain_note(std::string_view selected) {
    const std::string_view word = first_word(selected);
    // from_chars rejects a leading '+', which a gain label may carry.
    const std::string_view digits = word.starts_with('+') ? word.substr(1) : word;
    long gain = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), gain);
    // Both tests are needed: an empty word sets the error, while "3.5" parses as 3 and stops at
    // the dot. Either way no note is derived. "-6 dB" gives -6 and "+3 dB" gives 3.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (gain == 0) return "Adds no fixed volume change.";
    return gain < 0 ? "Makes the selected tracks quieter." : "Makes the selected tracks louder.";
}

std::optional<std::string> amount_note(std::string_view selected) {
    if (selected == "Off") return "Switches off this reduction while leaving other treatments available.";
    if (selected == "Auto")
        return "With Classic denoising, lets Auphonic decide how much steady noise to remove.";
    if (selected == "Full") {
        return "Requests full reduction of the unwanted sound. Try a numbered amount if you want a gentler "
               "result.";
    }
    if (selected == "Method default")
        return "Uses the default amount for whichever denoising method is active.";
    if (selected.ends_with(" dB")) {
        return "Limits the permitted reduction to this amount. It is not a promise that every unwanted sound "
               "will become exactly this much quieter.";
    }
    return std::nullopt;
}

// The detail note worked out from the label, or nothing when the topic's own
// note (or INHERIT) should apply.
std::optional<std::string> rule_note(const std::string& label, const std::string& selected) {
    // Tested before any label, so a percentage gets this note whatever the topic is.
    if (selected.ends_with(" percent")) return percent_note(selected);
    if (label == "Output bitrate" && selected.ends_with(" kbps")) {
        return "Requests this amount of data per second in the selected compact audio format.";
    }
    if (label == "Track gain" && selected.ends_with(" dB")) return gain_note(selected);
    // The search ignores case and matches inside longer labels. "Use preset" choices are left out
    // so that render_topic can give them the topic's note or INHERIT.
    if (lower(label).find("target loudness") != std::string::npos && !starts_with_use_preset(selected)) {
        return "Uses this target with the chosen loudness measurement.";
    }
    if (label == "Noise reduction amount" || label == "Breath reduction amount" ||
        label == "Reverb reduction amount") {
        return amount_note(selected);
    }
    return std::nullopt;
}

}  // namespace

const std::string* Topic::note_for(std::string_view label) const {
    // The first matching entry wins if a label occurs twice. The returned pointer refers into this
    // topic and is valid as long as the topic is.
    const auto found =
        std::find_if(choices.begin(), choices.end(), [&](const auto& entry) { return entry.first == label; });
    return found == choices.end() ? nullptr : &found->second;
}

const Topic* find_topic(const std::string& key) {
    const auto& table = help_data::topic_table();
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

std::string render_topic(const Topic& topic, const std::string& selected,
                         const std::optional<std::string>& choice, const std::vector<std::string>& context,
                         const std::string& after) {
    std::string detail;
    // A given choice hides the topic's note even when it is empty.
    if (choice) {
        detail = *choice;
    } else if (const std::string* note = topic.note_for(selected)) {
        detail = *note;
    }
    // Tests the text rather than where it came from, so an empty given choice or an empty topic
    // note also ends as INHERIT on a "Use preset" label.
    if (detail.empty() && starts_with_use_preset(selected)) detail = INHERIT;

    // Trailing full stops go because the sentence below adds its own: "Use preset..." becomes
    // "Current choice: Use preset."
    std::string shown = selected;
    while (!shown.empty() && shown.back() == '.') shown.pop_back();

    std::vector<std::string> paragraphs{"Current choice: " + shown + "."};
    for (const std::string& line : context) {
        if (!line.empty()) paragraphs.push_back(line);
    }
    std::string what_section(WHAT_HEADING);
    // Pointers avoid copying the strings into the list. The heading stays even if all three parts
    // are empty.
    for (const std::string* part : std::initializer_list<const std::string*>{&topic.what, &detail, &after}) {
        if (!part->empty()) what_section += "\n\n" + *part;
    }
    paragraphs.push_back(std::move(what_section));
    if (!topic.when.empty()) paragraphs.push_back(std::string(WHEN_HEADING) + "\n\n" + topic.when);
    if (!topic.listen.empty()) paragraphs.push_back(std::string(LISTEN_HEADING) + "\n\n" + topic.listen);

    std::string text;
    for (const std::string& paragraph : paragraphs) {
        if (!text.empty()) text += "\n\n";
        text += paragraph;
    }
    return text;
}

std::string choice_help(const std::string& label, const std::string& selected,
                        const std::vector<std::string>& context, const std::string& after) {
    const Topic* topic = find_topic(label);
    if (topic == nullptr) throw std::invalid_argument("No help topic is filed under \"" + label + "\".");
    // The rule's note is passed as the choice, so it takes precedence over a note the topic holds
    // for the same label.
    return render_topic(*topic, selected, rule_note(label, selected), context, after);
}

}  // namespace tarnwick
