#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The terminal a command-line program runs in: reading a secret without
// showing it, telling a terminal from a pipe, and Ctrl+C.
namespace tarnwick::platform {

// One line of standard input without its line ending. When standard input is
// a terminal, what is typed is not echoed, and the line break typed to end it
// is echoed afterwards. Returns nothing at the end of input before any
// character. Throws std::system_error when standard input cannot be read.
std::optional<std::string> read_hidden_line();

// The program's arguments as UTF-8, its own name first. On Windows `argv`
// holds them in the ANSI code page, so they are read from the wide command
// line instead.
std::vector<std::string> utf8_arguments(int argc, char** argv);

bool standard_input_is_terminal();
bool standard_error_is_terminal();

// From now on the first interrupt (Ctrl+C, or Ctrl+Break on Windows) calls
// `first` on a thread of its own; the second ends the process at once with
// `exit_code`, running nothing else. Call once, before any other thread is
// started (on Linux the signal is blocked in every thread and waited for by
// one of its own).
void handle_interrupts(std::function<void()> first, int exit_code);

}  // namespace tarnwick::platform
