#pragma once

// The authored help topics of the settings dialogs' choice controls and the
// rules that turn a topic and the current choice into one help text.
// Everything here is immutable data or a pure function: safe on any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// One help topic. Immutable once built.
struct Topic {
    const std::string what;    // what the setting does; also the choice's tooltip
    const std::string when;    // when to use it
    const std::string listen;  // what to listen for afterwards; may be empty
    // A note for each choice label, in the order the choice lists them; may be empty.
    const std::vector<std::pair<std::string, std::string>> choices;

    // The note for `label`, or nullptr when the topic has none.
    const std::string* note_for(std::string_view label) const;
};

// The note for any choice whose label begins with "Use preset" when no other note applies.
inline constexpr std::string_view INHERIT =
    "Uses the setting saved in the selected preset. If you chose No preset; use custom settings, "
    "Auphonic supplies its default for anything you leave unspecified. Use preset does not mean Off.";

inline constexpr std::string_view WHAT_HEADING = "What this does:";
inline constexpr std::string_view WHEN_HEADING = "When to use it:";
inline constexpr std::string_view LISTEN_HEADING = "What to listen for:";

// The 19 topics, keyed by the choice's toolkit name. Bound before main runs;
// code that runs during static initialisation must use find_topic instead.
extern const std::map<std::string, Topic>& TOPICS;

// The topic filed under `key`, or nullptr. Safe at any time.
const Topic* find_topic(const std::string& key);

// Assembles a topic's help text for the current choice `selected`. `choice`,
// when given (an empty string counts as given), is the detail note; otherwise
// the topic's note for `selected` is used, and INHERIT for a "Use preset..."
// label without a note. Non-empty `context` lines stand after the current
// choice; a non-empty `after` closes the "What this does:" section.
std::string render_topic(const Topic& topic, const std::string& selected,
                         const std::optional<std::string>& choice,
                         const std::vector<std::string>& context = {}, const std::string& after = "");

// The help text for the topic `label` with `selected` chosen, with the
// percentage, bitrate, gain, target and reduction-amount notes worked out from
// the label. Throws std::invalid_argument when no topic is filed under `label`
// (a programming error: callers pass names from the table).
std::string choice_help(const std::string& label, const std::string& selected,
                        const std::vector<std::string>& context = {}, const std::string& after = "");

}  // namespace tarnwick
