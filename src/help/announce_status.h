#pragma once

// Announcements through the running screen reader, with a caller-supplied
// fallback when no screen reader takes the message. Knows nothing of windows.

#include <functional>
#include <string>

namespace tarnwick {

// Trims white space from both ends of `message`; returns false at once when
// nothing is left (nothing is presented in any way). Otherwise offers the text
// to the screen reader (output_to_screen_reader) and, when it was not
// delivered, calls `fallback_notification` once with the trimmed text; returns
// true. `interrupt` asks the screen reader to cut off speech in progress.
// Never throws: failures of the speech platform and of the fallback are
// swallowed. Any thread; each thread keeps its own speech selector for life.
bool announce_status(const std::string& message,
                     const std::function<void(const std::string&)>& fallback_notification,
                     bool interrupt = false) noexcept;

// Offers `message` as it is to the first running screen reader (never to a
// system voice): speech with `interrupt`, then braille, always. True when
// either was delivered (anything but an explicit refusal). Creates this
// thread's selector on first use through the installed factory; a failed
// creation is retried on the next call. Never throws; any thread.
bool output_to_screen_reader(const std::string& message, bool interrupt) noexcept;

}  // namespace tarnwick
