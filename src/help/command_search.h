#pragma once

// The actions the Command Centre lists and how a query finds them. Window-free.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

struct Command {
    Command(std::string name, std::string shortcut, std::string category, std::function<void()> action = {},
            bool enabled = true, std::string aliases = {})
        : name(std::move(name)),
          shortcut(std::move(shortcut)),
          category(std::move(category)),
          action(std::move(action)),
          enabled(enabled),
          aliases(std::move(aliases)) {}

    // For a page action, the accessible name of its control.
    std::string name;
    // As shown to the user, such as "Alt+B"; empty when there is none.
    std::string shortcut;
    // A page name, "General", "Navigation", "Help" or "Account".
    std::string category;
    std::function<void()> action;
    bool enabled;
    // Extra words that find the command.
    std::string aliases;

    // "{name}; {shortcut}; {category}", with "No shortcut" for an empty
    // shortcut and "; currently unavailable" after a command not enabled.
    std::string label() const;
};

inline constexpr const char* NO_MATCHING_COMMANDS = "No matching commands. Change or clear the search.";

// What the Command Centre says once typing pauses: "11 matching commands.
// First: Go to Batch; Control+2." for `first`, the match selected in the
// list ("Selected:" when it is not the first of the `count` matches), or
// "No matching commands. Change or clear the search." when `count` is 0.
std::string matches_summary(std::size_t count, const Command* selected, bool selected_is_first);

// Case-folded (full Unicode folding), the word "control" as "ctrl", and
// every run of characters other than letters, digits and underscores as one
// space (none at either end). Invalid UTF-8 sequences count as U+FFFD.
std::string search_text(const std::string& value);

// The commands that contain every word of `query`, in list order; all of
// them for an empty query. When a word is "alt", "ctrl" or "shift", a word of
// one character must match a whole word (so "Alt+B" does not find every name
// with a b in it); otherwise each word may occur anywhere. "Remove" also
// answers to "Delete".
std::vector<const Command*> matching_commands(const std::vector<Command>& commands, const std::string& query);

}  // namespace tarnwick
