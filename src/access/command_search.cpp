/*
 * Finds commands by typed words. Query and command text both pass through search_text, so that
 * case, punctuation and the spelling of Control do not matter, and matching_commands then looks
 * for every query word in the command's text. Nothing is kept between calls.
 */
#include "access/command_search.h"

#include <glib.h>

#include <memory>
#include <sstream>

namespace tarnwick {

namespace {

std::vector<std::string> words_of(const std::string& normalised) {
    std::vector<std::string> words;
    std::istringstream stream(normalised);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

bool contains_word(const std::vector<std::string>& words, const std::string& word) {
    for (const std::string& candidate : words) {
        if (candidate == word) return true;
    }
    return false;
}

}  // namespace

std::string Command::label() const {
    std::string text =
        name + "; " + (shortcut.empty() ? std::string("No shortcut") : shortcut) + "; " + category;
    if (!enabled) text += "; currently unavailable";
    return text;
}

// Turns text into folded words with single spaces between them: "Control+Shift+R" becomes "ctrl
// shift r".
std::string search_text(const std::string& value) {
    using GString = std::unique_ptr<gchar, decltype(&g_free)>;
    // Case folding needs valid UTF-8. Invalid bytes become U+FFFD, which is not alphanumeric and
    // so ends a word.
    const GString valid(g_utf8_make_valid(value.c_str(), gssize(value.size())), &g_free);
    const GString folded(g_utf8_casefold(valid.get(), -1), &g_free);

    std::string result;
    std::string word;
    auto end_word = [&] {
        if (word.empty()) return;
        if (!result.empty()) result += ' ';
        result += word == "control" ? std::string("ctrl") : word;
        word.clear();
    };
    for (const gchar* at = folded.get(); *at != '\0'; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (g_unichar_isalnum(c) || c == '_') {
            word.append(at, std::size_t(g_utf8_next_char(at) - at));
        } else {
            end_word();
        }
    }
    // The last word has no separator after it to end it.
    end_word();
    return result;
}

// Keeps the order of the commands; a query without words matches them all. The pointers refer into
// `commands` and last only as long as its elements stay in place.
std::vector<const Command*> matching_commands(const std::vector<Command>& commands,
                                              const std::string& query) {
    const std::vector<std::string> query_words = words_of(search_text(query));
    // With a modifier in the query, a single character means a key and must be a whole word: in
    // "ctrl s", the s would otherwise be found inside "shift".
    const bool shortcut_query = contains_word(query_words, "alt") || contains_word(query_words, "ctrl") ||
                                contains_word(query_words, "shift");
    std::vector<const Command*> matches;
    for (const Command& command : commands) {
        // The name is added again with "Delete" for "Remove", so "delete" finds those commands
        // too. The replacement is case-sensitive and runs before folding.
        const std::string haystack =
            search_text(command.name + " " + command.shortcut + " " + command.category + " " +
                        command.aliases + " " + replaced(command.name, "Remove", "Delete"));
        const std::vector<std::string> haystack_words = words_of(haystack);
        bool all_found = true;
        for (const std::string& word : query_words) {
            const bool found = shortcut_query && g_utf8_strlen(word.c_str(), -1) == 1
                                   ? contains_word(haystack_words, word)
                                   : haystack.find(word) != std::string::npos;
            if (!found) {
                all_found = false;
                break;
            }
        }
        if (all_found) matches.push_back(&command);
    }
    return matches;
}

}  // namespace tarnwick
