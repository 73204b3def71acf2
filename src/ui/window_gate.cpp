#include "ui/window_gate.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <cctype>
#include <deque>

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

struct Turn {
    const std::function<int()>& open;
    int result;
    bool done = false;
};

// Each waiting caller runs an event loop of its own, and a caller that came
// later runs inside the loop of one that came earlier. So whichever loop is
// running opens the window at the front of the line, on its caller's behalf;
// each caller returns once its own window has closed and its loop is the
// innermost again.
std::deque<Turn*> line;
bool opening = false;
int loops_running = 0;
bool reported_away = false;
bool closing = false;

struct OpeningNow {
    OpeningNow() { opening = true; }
    ~OpeningNow() { opening = false; }
};

void serve_front() {
    if (opening || line.empty()) return;
    if (closing) {
        for (Turn* turn : line) turn->done = true;
        line.clear();
        return;
    }
    if (another_program_active()) return;
    if (reported_away && back_reporter()) back_reporter()();
    reported_away = false;
    Turn* front = line.front();
    line.pop_front();
    {
        const OpeningNow now;
        front->result = front->open();
    }
    front->done = true;
}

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

int open_in_turn(const std::string& note, const std::function<int()>& open, int dismissed) {
    if (closing) return dismissed;
    const bool away = another_program_active();
    // A window asked for from the one open now (a chooser from a report,
    // say) is the user's own doing and cannot wait for it to close.
    if (!away && (line.empty() || opening)) return open();
    Turn turn{open, dismissed};
    line.push_back(&turn);
    wxGUIEventLoop loop;
    if (away && reporter()) {
        // The toolkit's request for attention works through the active loop.
        const wxEventLoopActivator active(&loop);
        reporter()(note);
        reported_away = true;
    }
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&loop, &turn](wxTimerEvent&) {
        serve_front();
        // Only the innermost loop can be ended.
        if (turn.done && wxEventLoopBase::GetActive() == &loop && loop.IsRunning()) loop.Exit();
    });
    look.Start(LOOK_MILLISECONDS);
    ++loops_running;
    loop.Run();
    --loops_running;
    look.Stop();
    return turn.result;
}

bool program_closing() {
    return closing;
}

bool window_waiting() {
    return !line.empty() || loops_running > 0;
}

void stop_waiting() {
    closing = true;
    if (auto* loop = wxEventLoopBase::GetActive(); loop != nullptr && !line.empty()) loop->WakeUp();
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

std::string waiting_chooser_note(const std::string& title) {
    return "A window is waiting: " + title + ". Switch to Tarnwick to use it.";
}

}  // namespace tarnwick
