// Announcements for Orca: a panel with the NOTIFICATION role that is shown for
// a moment. Orca 43 presents a notification when it becomes showing (speech
// and braille) but ignores changes of a label's text and ATK's announcement
// signal, so every message is a newly shown panel.
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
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
    // `expired` runs once, on the GUI thread, when the notice has been shown
    // long enough; it removes the notice.
    Notice(wxWindow* parent, const std::string& text, bool interrupt, std::function<void(Notice*)> expired)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString()),
          expire_timer_(this) {
        Hide();
        // Removed after the timer's own handling is over, never inside it.
        Bind(wxEVT_TIMER, [this, expired](wxTimerEvent&) { CallAfter([this, expired] { expired(this); }); });
        expire_timer_.StartOnce(SHOW_MILLISECONDS);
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
    wxTimer expire_timer_;
};

// Holds the notices that are showing; never takes the focus, hidden while
// empty.
class AnnouncementArea : public wxPanel {
public:
    // `floating`: not in a sizer; placed along the bottom of its parent.
    AnnouncementArea(wxWindow* parent, bool floating)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString()),
          floating_(floating) {
        Hide();
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    void present(const std::string& text, bool interrupt) {
        auto* notice = new Notice(this, text, interrupt, [this](Notice* done) { retire(done); });
        GetSizer()->Add(notice, 0, wxEXPAND);
        if (!IsShown()) Show();
        notice->Show();
        relayout();
    }

private:
    void retire(Notice* notice) {
        GetSizer()->Detach(notice);
        notice->Destroy();
        if (GetSizer()->IsEmpty()) Hide();
        relayout();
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

void show_in_active_window(const std::string& text, bool interrupt) {
    wxWindow* top = active_top_level();
    if (top == nullptr) return;
    AnnouncementArea* area = area_in(top);
    if (area == nullptr) area = new AnnouncementArea(host_for(top), true);
    area->present(text, interrupt);
}

// Holds messages until the focus has settled, then shows them in order.
class SettledPresenter : public wxTimer {
public:
    void add(const std::string& text, bool interrupt) {
        waiting_.push_back({text, interrupt});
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
        Stop();
        std::vector<Waiting> ready;
        ready.swap(waiting_);
        for (const Waiting& message : ready) show_in_active_window(message.text, message.interrupt);
    }

private:
    struct Waiting {
        std::string text;
        bool interrupt;
    };
    struct Snapshot {
        wxWindow* focus = nullptr;
        wxWindow* active = nullptr;
        bool top_active = false;
        bool operator==(const Snapshot&) const = default;
    };

    std::vector<Waiting> waiting_;
    Snapshot last_;
    int steady_ticks_ = 0;
    int waited_ticks_ = 0;
};

SettledPresenter& presenter() {
    // Lives as long as the process: a message may still wait while the
    // windows are being destroyed, and the timer must not outlive the toolkit
    // in a static destructor.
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
        presenter().add(text, interrupt);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
