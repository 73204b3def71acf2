/*
 * Finds commands for a typed query and words the results for the user. Query and command text both
 * go through search_text, so they are compared in the same folded form, with single spaces between
 * words. matching_commands then keeps a command when every query word is found in its combined
 * text. label and matches_summary build the strings that describe one command and the outcome of a
 * search.
 */
#include "help/command_search.h"

#include <sstream>

#include "base/counted_text.h"
#include "platform/text_fold.h"

namespace tarnwick {

namespace {

// Splits at white space; an empty string gives an empty list, which matching_commands relies on to
// treat a blank query as matching everything.
std::vector<std::string> words_of(const std::string& normalised) {
    std::vector<std::string> words;
    std::istringstream stream(normalised);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// `from` must not be empty, since an empty string is found at every position and the loop would
// not end. The search resumes after the inserted text, so a replacement that contains `from` is
// not replaced again. The comparison is case-sensitive.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One code point of valid UTF-8: every byte after the first continues it.
bool is_one_character(const std::string& word) {
    if (word.empty()) return false;
    for (std::size_t at = 1; at < word.size(); ++at) {
        // Continuation bytes have the top bits 10. For "é", bytes C3 A9, the second gives A9 & C0
        // = 80, so it is one character; in "ab" the second byte gives 62 & C0 = 40, so it is not.
        if ((static_cast<unsigned char>(word[at]) & 0xC0) != 0x80) return false;
    }
    return true;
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

std::string matches_summary(std::size_t count, const Command* selected, bool selected_is_first) {
    // With no matches, `selected` is not looked at.
    if (count == 0) return NO_MATCHING_COMMANDS;
    std::string text = counted(count, "matching command", "matching commands") + ".";
    // A null `selected` leaves just the count sentence.
    if (selected != nullptr) {
        text += std::string(selected_is_first ? " First: " : " Selected: ") + selected->name + "; " +
                (selected->shortcut.empty() ? std::string("No shortcut") : selected->shortcut) + ".";
    }
    return text;
}

std::string search_text(const std::string& value) {
    std::string result;
    for (const std::string& word : platform::folded_words(value)) {
        if (!result.empty()) result += ' ';
        // Only the whole word is exchanged, so "controls" stays as it is. Because shortcuts and
        // queries both pass through here, "Control+B" and "Ctrl+B" both become "ctrl b".
        result += word == "control" ? std::string("ctrl") : word;
    }
    return result;
}

// The pointers refer into `commands`, so they are valid only while that vector lives and is not
// resized or reordered.
std::vector<const Command*> matching_commands(const std::vector<Command>& commands,
                                              const std::string& query) {
    const std::vector<std::string> query_words = words_of(search_text(query));
    // Looks for "ctrl" alone because search_text has already turned "control" into it.
    const bool shortcut_query = contains_word(query_words, "alt") || contains_word(query_words, "ctrl") ||
                                contains_word(query_words, "shift");
    std::vector<const Command*> matches;
    for (const Command& command : commands) {
        // The spaces between the parts keep the end of one field from merging with the start of
        // the next. "Remove" is replaced before folding, while its capital letter is still there
        // to match; the original name stays in as well, so "Remove selected tracks" is found by
        // both "remove" and "delete".
        const std::string haystack =
            search_text(command.name + " " + command.shortcut + " " + command.category + " " +
                        command.aliases + " " + replaced(command.name, "Remove", "Delete"));
        const std::vector<std::string> haystack_words = words_of(haystack);
        // Stays true when there are no query words, which is how an empty query returns every
        // command.
        bool all_found = true;
        for (const std::string& word : query_words) {
            // For "Alt+B" the words are "alt" and "b": "b" must equal a whole word, so "alt b"
            // matches but the b in "batch" does not, while "alt" may still occur anywhere. Without
            // a modifier, "del tra" finds "Remove selected tracks" through its "Delete" form. A
            // query word holds no space, so a match cannot run across two words.
            const bool found = shortcut_query && is_one_character(word)
                                   ? contains_word(haystack_words, word)
                                   : haystack.find(word) != std::string::npos;
            if (!found) {
                all_found = false;
                break;
            }
        }
        // Commands that are not enabled are kept too; their label says that they are unavailable.
        if (all_found) matches.push_back(&command);
    }
    return matches;
}

}  // namespace tarnwick
