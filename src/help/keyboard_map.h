#pragma once

// The main window's keyboard map as data: the section numbers and the Alt
// letters. Which control a letter reaches is each section's own answer
// (Section::shortcut_target); this table says on which sections a letter
// reaches anything, and in which order the Command Centre lists the letters.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace tarnwick {

struct SectionShortcut {
    // The digit pressed with Control; the notebook page is number - 1.
    int number;
    const char* section;
};

inline constexpr std::array<SectionShortcut, 4> SECTION_SHORTCUTS{{
    {1, "Singletrack"},
    {2, "Batch"},
    {3, "Multitrack"},
    {4, "History"},
}};

struct MainShortcut {
    // Upper case.
    char letter;
    // What the letter is for, in every section.
    const char* purpose;
    // Per section in notebook order: the target control's member name, or
    // nullptr when the letter does nothing there.
    std::array<const char*, 4> targets;
};

inline constexpr std::size_t MAIN_SHORTCUT_COUNT = 21;

extern const std::array<MainShortcut, MAIN_SHORTCUT_COUNT> MAIN_SHORTCUTS;

// The row of `letter` (either case), or nullptr when no row has it.
const MainShortcut* find_main_shortcut(char letter);

// Whether `letter` reaches a control on the notebook page `page`; false for
// an unknown letter or page.
bool main_shortcut_applies(char letter, int page);

// "Alt+B" for 'B'.
std::string alt_shortcut_text(char letter);

}  // namespace tarnwick
