#include "ui/window_gate.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <cctype>

#include "platform/active_program.h"

namespace tarnwick {

namespace {

// Often enough that the window is there as the user arrives.
constexpr int LOOK_MILLISECONDS = 150;

std::function<bool()>& probe() {
    static std::function<bool()> instance;
    return instance;
}

std::function<void(const std::string&)>& reporter() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

std::function<void()>& back_reporter() {
    static std::function<void()> instance;
    return instance;
}

int waiting = 0;
bool closing = false;

}  // namespace

void set_activity_probe(std::function<bool()> another_program_active) {
    probe() = std::move(another_program_active);
}

bool another_program_active() {
    return probe() ? probe()() : platform::another_program_active();
}

void set_waiting_reporter(std::function<void(const std::string& note)> waiting, std::function<void()> back) {
    reporter() = std::move(waiting);
    back_reporter() = std::move(back);
}

bool wait_for_user(const std::string& note) {
    if (closing) return false;
    if (!another_program_active()) return true;
    ++waiting;
    wxGUIEventLoop loop;
    if (reporter()) {
        // The toolkit's request for attention works through the active loop.
        const wxEventLoopActivator active(&loop);
        reporter()(note);
    }
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) {
        if (closing || !another_program_active()) loop.Exit();
    });
    look.Start(LOOK_MILLISECONDS);
    loop.Run();
    look.Stop();
    --waiting;
    if (closing) return false;
    if (back_reporter()) back_reporter()();
    return true;
}

bool program_closing() {
    return closing;
}

bool window_waiting() {
    return waiting > 0;
}

void stop_waiting() {
    closing = true;
    if (auto* loop = wxEventLoopBase::GetActive(); loop != nullptr && waiting > 0) loop->WakeUp();
}

std::string waiting_question_note(const std::string& caption) {
    return "A question is waiting: " + caption + ". Switch to Tarnwick to answer it.";
}

std::string waiting_window_note(const std::string& title) {
    std::string text = title;
    // "The batch processing report is ready" reads as a sentence; a title
    // that starts with a name keeps its capital.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])) && text.rfind("Tarnwick", 0) != 0)
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return "The " + text + " is ready. Switch to Tarnwick to read it.";
}

}  // namespace tarnwick
