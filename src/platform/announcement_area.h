#pragma once

// Where announcements are handed to the running screen reader without moving
// the focus. On GTK: a hidden, non-focusable panel whose accessible role is
// NOTIFICATION (ALERT to interrupt) holding one label; showing it briefly
// makes the screen reader speak and braille the label with the user's own
// settings. GUI thread only.

#include <functional>
#include <string>

class wxWindow;

namespace tarnwick::platform {

// Creates the area as a child of `parent` (which owns it), hidden. The main
// window places it in its layout; it appears there while a message shows.
// Every message is presented here while this area's window is shown, also
// while a modal dialog is in front: the screen reader then hears the message
// alone, without the dialog's name before it, and a dialog that closes takes
// no message with it. Without such an area (a program of dialogs only), a
// top-level window gets its own area on first use, along its bottom edge.
wxWindow* create_announcement_area(wxWindow* parent);

// Shows `text` for a moment in the announcement area once the focus and the
// active window have stayed put for a moment (about 0.2 seconds), so that a
// message sent together with a focus move is presented after the new focus,
// not cut off by it. When a top-level window appears meanwhile, waiting
// messages are presented at once, before the screen reader hears the new
// window. Messages keep their order. False, with nothing shown, when there is
// no shown top-level window, the text is empty, or the caller is not the GUI
// thread. Never throws.
bool present_announcement(const std::string& text, bool interrupt) noexcept;

// While one lives, every message announced on this thread carries
// `still_current`, and a message whose check says false when its turn comes
// is dropped unpresented: a message about a list row the focus has already
// left, or about a progress window that has closed. The innermost one
// applies. GUI thread; create it on the stack around the announcement.
class AnnouncementCondition {
public:
    explicit AnnouncementCondition(std::function<bool()> still_current);
    ~AnnouncementCondition();
    AnnouncementCondition(const AnnouncementCondition&) = delete;
    AnnouncementCondition& operator=(const AnnouncementCondition&) = delete;

    // The check of the innermost condition of this thread, or an empty one.
    static std::function<bool()> current();

private:
    std::function<bool()> still_current_;
    const AnnouncementCondition* outer_;
};

}  // namespace tarnwick::platform
