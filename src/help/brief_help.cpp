/*
 * Picks the short help text for a control. brief_help looks the name up in the authored table
 * through brief_help_for and, when nothing is filed there, cuts the opening sentence out of the
 * full help with first_sentence. The results are returned as copies, so they don't depend on the
 * lifetime of the caller's text or of the table.
 */
#include "help/brief_help.h"

#include "base/text_trim.h"
#include "help/help_data.h"

namespace tarnwick {

// Refers to the same table object that brief_help_for searches; nothing is copied.
const std::map<std::string, std::string>& BRIEF_HELP = help_data::brief_help_table();

std::optional<std::string> brief_help_for(const std::string& name) {
    // Calls the function instead of using BRIEF_HELP, because the call builds the table on first
    // use and so works even before that reference has been bound.
    const auto& table = help_data::brief_help_table();
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::string first_sentence(std::string_view text) {
    text = trimmed_view(text);
    // Section headings such as "What this does:" stand alone in their paragraph.
    while (true) {
        // Each pass drops one heading paragraph. "What this does:\n\nOpens the choices. More." has
        // the first paragraph "What this does:", which ends in a colon, so the text becomes "Opens
        // the choices. More." and the result is "Opens the choices."
        const auto paragraph_end = text.find("\n\n");
        // The last paragraph is kept even if it ends in a colon, so a text that is only a heading
        // is returned whole instead of as nothing.
        if (paragraph_end == std::string_view::npos) break;
        const std::string_view paragraph = trimmed_view(text.substr(0, paragraph_end));
        // The empty test must come first, since back() on an empty view is undefined.
        if (paragraph.empty() || paragraph.back() != ':') break;
        text = trimmed_view(text.substr(paragraph_end));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The white space test keeps a point inside a number or file name from ending the
        // sentence: "Uses 12.5 kbps. More." gives "Uses 12.5 kbps." The size test comes first so
        // that text[i + 1] is not read past the end.
        if ((c == '.' || c == '?' || c == '!') && (i + 1 == text.size() || is_ascii_space(text[i + 1]))) {
            return std::string(text.substr(0, i + 1));
        }
    }
    // No sentence end was found, so the whole remaining text serves, including the empty one.
    return std::string(text);
}

std::string brief_help(const std::string& name, std::string_view full_help) {
    // An authored form wins even when the full help has a usable first sentence.
    if (auto authored = brief_help_for(name)) return *authored;
    return first_sentence(full_help);
}

}  // namespace tarnwick
