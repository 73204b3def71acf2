#pragma once

// The program's own accessible objects read back through AT-SPI, exactly as a
// screen reader receives them. GUI thread only.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::platform {

struct AtspiObject {
    std::string role;        // AT-SPI's role name, such as "push button"
    std::string name;        // the accessible name
    std::string keybinding;  // the first action's key binding, such as "<Alt>b"; "" when none
};

// Every object below the program's top-level windows; the rows of lists,
// tables and combo boxes are left out. Nothing when no AT-SPI bus answers or
// the program has not registered on it within `limit`. The program's own
// accessibility bridge answers on the GUI thread, so while this waits for
// replies it runs the GUI thread's pending events.
std::optional<std::vector<AtspiObject>> read_own_accessibles(std::chrono::milliseconds limit);

// What the self-test says when read_own_accessibles gave nothing, in the
// words of this system's own accessibility facility: one or two sentences,
// without a trailing line break.
const char* unread_accessibles_note();

}  // namespace tarnwick::platform
