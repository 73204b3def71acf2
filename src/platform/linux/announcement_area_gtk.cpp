// Announcements for Orca: a panel with the NOTIFICATION role that is shown for
// a moment. Orca 43 presents a notification when it becomes showing (speech
// and braille) but ignores changes of a label's text and ATK's announcement
// signal, so every message is a newly shown panel.
//
// What Orca 43 says around a notification, and how this area keeps it to the
// message alone (docs/announcements.md tells what was tried):
// - the role word "notification" before every message: not said for a
//   notification inside a STATUS_BAR, which is the area's role; Orca then
//   also reads the label whether or not it is still on screen;
// - the name of the dialog the notification is in: not said for one in a
//   frame, so messages are shown in the main window's area even while a
//   dialog is in front.
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <vector>

#include "platform/announcement_area.h"

namespace tarnwick::platform {

namespace {

constexpr int SHOW_MILLISECONDS = 1500;
// A shown notice stays in the accessibility tree, hidden, for a while: a busy
// screen reader reads its text only when it comes to the event.
constexpr int KEEP_MILLISECONDS = 30000;
// A message waits until the focus and the active window have stayed the same
// for this long: a focus move or a closing dialog makes the screen reader
// present the new focus, which would otherwise cut the message off and
// overwrite its braille line.
constexpr int SETTLE_TICK_MILLISECONDS = 60;
constexpr int SETTLED_TICKS = 3;
// A focus that keeps moving never holds a message back longer than this.
constexpr int LONGEST_WAIT_TICKS = 40;

// One message: a panel with the NOTIFICATION (or ALERT) role holding a label.
// Every message gets a panel of its own, because Orca folds events that come
// from one object in quick succession into the last: progress messages sent
// a few milliseconds apart would otherwise be lost.
class Notice : public wxPanel {
public:
    // `hidden` runs once, on the GUI thread, when the notice has been shown
    // long enough, and `expired` once it may go; each is run after the
    // timer's own handling, never inside it.
    Notice(wxWindow* parent, const std::string& text, bool interrupt, std::function<void(Notice*)> hidden,
           std::function<void(Notice*)> expired)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString()),
          timer_(this) {
        Hide();
        Bind(wxEVT_TIMER, [this, hidden, expired](wxTimerEvent&) {
            if (shown_) {
                shown_ = false;
                timer_.StartOnce(KEEP_MILLISECONDS);
                CallAfter([this, hidden] { hidden(this); });
            } else {
                CallAfter([this, expired] { expired(this); });
            }
        });
        timer_.StartOnce(SHOW_MILLISECONDS);
        if (AtkObject* accessible = gtk_widget_get_accessible(GetHandle()))
            atk_object_set_role(accessible, interrupt ? ATK_ROLE_ALERT : ATK_ROLE_NOTIFICATION);
        auto* label = new wxStaticText(this, wxID_ANY, wxString());
        label->SetName(wxString());
        label->SetLabelText(wxString::FromUTF8(text));
        // The label must not label another widget (a LABELLED_BY relation
        // makes Orca speak it twice), so it carries no mnemonic relation.
        if (GTK_IS_LABEL(label->GetHandle()))
            gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()), nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(label, 0, wxALL, 2);
        SetSizer(sizer);
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    wxTimer timer_;
    bool shown_ = true;
};

// Holds the notices that are showing, and the hidden ones while they are
// kept; never takes the focus, hidden while none shows. Its role, STATUS_BAR,
// spares every message Orca's role word.
class AnnouncementArea : public wxPanel {
public:
    // `floating`: not in a sizer; placed along the bottom of its parent.
    AnnouncementArea(wxWindow* parent, bool floating)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString()),
          floating_(floating) {
        Hide();
        SetSizer(new wxBoxSizer(wxVERTICAL));
        if (AtkObject* accessible = gtk_widget_get_accessible(GetHandle()))
            atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    bool floating() const { return floating_; }

    void present(const std::string& text, bool interrupt) {
        auto* notice = new Notice(
            this, text, interrupt, [this](Notice* done) { conceal(done); },
            [this](Notice* done) { retire(done); });
        GetSizer()->Add(notice, 0, wxEXPAND);
        ++showing_;
        if (!IsShown()) Show();
        notice->Show();
        relayout();
    }

private:
    void conceal(Notice* notice) {
        notice->Hide();
        if (--showing_ == 0) Hide();
        relayout();
    }

    void retire(Notice* notice) {
        GetSizer()->Detach(notice);
        notice->Destroy();
    }

    void relayout() {
        if (floating_) {
            place_along_bottom();
        } else {
            GetParent()->Layout();
        }
        Layout();
    }

    void place_along_bottom() {
        const wxSize client = GetParent()->GetClientSize();
        const wxSize best = GetBestSize();
        SetSize(0, std::max(0, client.y - best.y), client.x, best.y);
        Raise();
    }

    bool floating_;
    int showing_ = 0;
};

AnnouncementArea* area_in(wxWindow* top) {
    std::vector<wxWindow*> stack(top->GetChildren().begin(), top->GetChildren().end());
    while (!stack.empty()) {
        wxWindow* window = stack.back();
        stack.pop_back();
        if (auto* area = dynamic_cast<AnnouncementArea*>(window)) return area;
        // Areas live directly in a top-level window or its panels, never in
        // another top-level window.
        if (!window->IsTopLevel())
            stack.insert(stack.end(), window->GetChildren().begin(), window->GetChildren().end());
    }
    return nullptr;
}

// A top-level window without a sizer fills itself with its only child; a
// second child would end that, so a lone panel hosts the area instead.
wxWindow* host_for(wxWindow* top) {
    const wxWindowList& children = top->GetChildren();
    if (top->GetSizer() == nullptr && children.GetCount() == 1 &&
        dynamic_cast<wxPanel*>(children.GetFirst()->GetData())) {
        return children.GetFirst()->GetData();
    }
    return top;
}

bool usable(wxWindow* top) {
    return top != nullptr && top->IsShown() && !top->IsBeingDeleted();
}

// The top-level window the user is in: the one with the focus, the active
// one, a shown modal dialog, or the application's main window.
wxWindow* active_top_level() {
    if (wxWindow* focus = wxWindow::FindFocus()) {
        if (wxWindow* top = wxGetTopLevelParent(focus); usable(top)) return top;
    }
    if (wxWindow* active = wxGetActiveWindow(); usable(active)) return wxGetTopLevelParent(active);
    for (auto node = wxTopLevelWindows.GetLast(); node != nullptr; node = node->GetPrevious()) {
        auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
        if (dialog != nullptr && dialog->IsModal() && usable(dialog)) return dialog;
    }
    if (wxTheApp != nullptr && usable(wxTheApp->GetTopWindow())) return wxTheApp->GetTopWindow();
    return nullptr;
}

// Whether the windowing system has given `top` the keyboard focus: the
// moment a screen reader hears that the window is active.
bool holds_keyboard_focus(wxWindow* top) {
    if (top == nullptr) return false;
    GtkWidget* widget = top->GetHandle();
    return widget != nullptr && GTK_IS_WINDOW(widget) && gtk_window_has_toplevel_focus(GTK_WINDOW(widget));
}

// The main window's area (the one placed in a layout) while its window is
// shown and not iconified; none when the program has no such area.
AnnouncementArea* home_area() {
    for (wxWindow* top : wxTopLevelWindows) {
        if (!usable(top)) continue;
        if (auto* frame = dynamic_cast<wxTopLevelWindow*>(top); frame != nullptr && frame->IsIconized())
            continue;
        AnnouncementArea* area = area_in(top);
        if (area != nullptr && !area->floating()) return area;
    }
    return nullptr;
}

void show_message(const std::string& text, bool interrupt) {
    AnnouncementArea* area = home_area();
    if (area == nullptr) {
        wxWindow* top = active_top_level();
        if (top == nullptr) return;
        area = area_in(top);
        if (area == nullptr) area = new AnnouncementArea(host_for(top), true);
    }
    area->present(text, interrupt);
}

// Holds messages until the focus has settled, then shows them in order; a
// top-level window that appears meanwhile has them shown at once.
class SettledPresenter : public wxTimer, public wxEventFilter {
public:
    SettledPresenter() { wxEvtHandler::AddFilter(this); }

    void add(const std::string& text, bool interrupt, std::function<bool()> still_current) {
        waiting_.push_back({text, interrupt, std::move(still_current)});
        if (!IsRunning()) {
            last_ = {};
            steady_ticks_ = 0;
            waited_ticks_ = 0;
            Start(SETTLE_TICK_MILLISECONDS);
        }
    }

    void Notify() override {
        const Snapshot now{wxWindow::FindFocus(), wxGetActiveWindow(),
                           holds_keyboard_focus(active_top_level())};
        steady_ticks_ = now == last_ ? steady_ticks_ + 1 : 0;
        last_ = now;
        // The screen reader presents only the window it was told is active,
        // which after a closing window can come well after the toolkit
        // moved its focus.
        const bool settled = steady_ticks_ >= SETTLED_TICKS && now.top_active;
        if (!settled && ++waited_ticks_ < LONGEST_WAIT_TICKS) return;
        present_waiting();
    }

    // A window that appears is heard after whatever is already showing:
    // a message sent before it is presented now, so that it comes first.
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_SHOW && !waiting_.empty()) {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (window != nullptr && window->IsTopLevel() && static_cast<wxShowEvent&>(event).IsShown())
                present_waiting();
        }
        return Event_Skip;
    }

private:
    struct Waiting {
        std::string text;
        bool interrupt;
        std::function<bool()> still_current;
    };
    struct Snapshot {
        wxWindow* focus = nullptr;
        wxWindow* active = nullptr;
        bool top_active = false;
        bool operator==(const Snapshot&) const = default;
    };

    void present_waiting() {
        Stop();
        std::vector<Waiting> ready;
        ready.swap(waiting_);
        for (const Waiting& message : ready) {
            if (message.still_current && !message.still_current()) continue;
            show_message(message.text, message.interrupt);
        }
    }

    std::vector<Waiting> waiting_;
    Snapshot last_;
    int steady_ticks_ = 0;
    int waited_ticks_ = 0;
};

SettledPresenter& presenter() {
    // Lives as long as the process: a message may still wait while the
    // windows are being destroyed, and the timer must not outlive the toolkit
    // in a static destructor. Its event filter stays registered for the same
    // reason.
    static auto* instance = new SettledPresenter;
    return *instance;
}

}  // namespace

wxWindow* create_announcement_area(wxWindow* parent) {
    return new AnnouncementArea(parent, false);
}

bool present_announcement(const std::string& text, bool interrupt) noexcept {
    try {
        if (text.empty() || !wxIsMainThread()) return false;
        if (active_top_level() == nullptr) return false;
        presenter().add(text, interrupt, AnnouncementCondition::current());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
