#pragma once

// The brief form of a control's help: what a screen reader hears with the
// control's name on every focus change. The full help stays one key away
// (Shift+F1), so the brief form is one short sentence. Pure; safe on any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Brief forms authored where the first sentence of a help text is too long or
// says too little, filed under the same names as the help tables (and a few
// controls that have only built help). Bound before main runs; code that runs
// during static initialisation must use brief_help_for instead.
extern const std::map<std::string, std::string>& BRIEF_HELP;

// The authored brief form filed under `name`, or nothing. Safe at any time.
std::optional<std::string> brief_help_for(const std::string& name);

// The first sentence of `text`, skipping paragraphs that are only headings
// ("What this does:"); empty for an empty text. A sentence ends at a full
// stop, question or exclamation mark followed by white space or the end.
std::string first_sentence(std::string_view text);

// The brief form for a control named `name` whose full help is `full_help`:
// the authored form when there is one, else the first sentence of the help.
std::string brief_help(const std::string& name, std::string_view full_help);

}  // namespace tarnwick
