#pragma once

// A new window of ours waits while the user works in another program: opened
// then, the window manager would hand it the focus and the user's typing
// would land in it. It opens when the user comes back, after the windows
// asked for before it. GUI thread only.

#include <functional>
#include <string>

namespace tarnwick {

// Replaces how the gate learns whether another program is active (tests
// give a state of their own); an empty function restores the desktop's answer.
void set_activity_probe(std::function<bool()> another_program_active);
// Whether another program is the active one now.
bool another_program_active();

// What the main window does when a window starts waiting (ask for the
// user's attention the desktop's way, say on the status line what waits) and
// when the user is back and the first waiting window opens. Empty functions:
// nothing is done.
void set_waiting_reporter(std::function<void(const std::string& note)> waiting,
                          std::function<void()> back = {});

// Runs `open`, which shows a window modally and returns its result, in its
// turn: at once while no other program is active and nothing waits before
// it; otherwise hands `note` to the reporter and runs the event loop until
// the user is back and the windows asked for earlier have closed. Returns
// `dismissed` without opening anything when the program began to close first.
int open_in_turn(const std::string& note, const std::function<int()>& open, int dismissed);

// True while some window waits for its turn.
bool window_waiting();
// The program is closing: every waiting window is dismissed now, and so is
// every later one.
void stop_waiting();
// True once stop_waiting was called: a question dismissed then was never
// seen, so whatever it asked about is kept to be asked again.
bool program_closing();

// The status-line notes for what waits.
std::string waiting_question_note(const std::string& caption);
std::string waiting_window_note(const std::string& title);
// A file or folder chooser, whose title says what to do rather than what it is.
std::string waiting_chooser_note(const std::string& title);

}  // namespace tarnwick
