// Announcements as a screen reader in another process sees them: a listener
// (winevent_listener.exe) hooks the live-region event out of context, applies
// NVDA's rule (the event's window is the foreground window or inside it) and
// reads the source's MSAA name at once. The windows are plain Win32 ones
// shaped like the program's: the main window with its list, the progress
// window with Cancel, and a question.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <gtest/gtest.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "help/announcement_route.h"
#include "platform/windows/screen_reader_paths.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::test_binary_folder;
using testing::WindowsTempDir;
using windows_impl::announcing_window;
using windows_impl::program_foreground_window;
using windows_impl::queue_live_region;

struct Heard {
    bool accepted;
    std::string name;
    std::string foreground;
};

// Runs every message of this thread that is due: timers, painting and the
// listener's questions for the accessible names.
void pump_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
}

class Listener {
public:
    Listener() {
        const fs::path program = test_binary_folder() / "winevent_listener.exe";
        std::wstring line =
            L"\"" + program.wstring() + L"\" \"" + output_.wstring() + L"\" \"" + ready_.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) != FALSE;
        if (started_) started_ = testing::wait_for_file(ready_, 20s);
    }
    ~Listener() {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    bool started() const { return started_; }

    std::vector<Heard> heard() const {
        std::vector<Heard> events;
        std::istringstream lines(read_text(output_));
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find('\t');
            const auto second = line.find('\t', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            events.push_back({line.substr(0, first) == "1", line.substr(first + 1, second - first - 1),
                              line.substr(second + 1)});
        }
        return events;
    }

    // Pumps until `count` events were heard (or 20 seconds passed), then a
    // second more so that a repetition would be heard too.
    std::vector<Heard> wait_for(std::size_t count) const {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (heard().size() < count && std::chrono::steady_clock::now() < end) pump_for(50ms);
        pump_for(1s);
        return heard();
    }

private:
    WindowsTempDir folder_;
    fs::path output_ = folder_ / "heard.txt";
    fs::path ready_ = folder_ / "ready";
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// A top-level window with one child control, in front with the focus on the child.
struct TestWindow {
    HWND frame = nullptr;
    HWND control = nullptr;

    TestWindow(const wchar_t* title, const wchar_t* control_class, const wchar_t* control_text, HWND owner) {
        frame = CreateWindowExW(0, L"#32770", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                                owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        control = CreateWindowExW(0, control_class, control_text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10,
                                  200, 100, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
        bring_forward();
    }
    ~TestWindow() { DestroyWindow(frame); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    void bring_forward() {
        for (int attempt = 0; attempt < 50 && GetForegroundWindow() != frame; ++attempt) {
            SetForegroundWindow(frame);
            SetActiveWindow(frame);
            pump_for(50ms);
        }
        SetFocus(control);
        pump_for(100ms);
    }
};

std::string utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

class AnnouncementEvents : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_TRUE(listener.started()) << "winevent_listener.exe did not start";
    }
    void TearDown() override { CoUninitialize(); }

    Listener listener;
};

TEST_F(AnnouncementEvents, EachStatusIsHeardOnceFromTheWindowInFront) {
    struct Case {
        const char* where;
        std::wstring message;
        AnnouncementKind kind;
    };
    TestWindow main(L"Tarnwick", L"LISTBOX", L"", nullptr);
    SendMessageW(main.control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Interview.wav"));

    std::size_t expected = 0;
    auto check = [&](const Case& c, const TestWindow& window) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(program_foreground_window(), window.frame) << "the window did not come to the front";
        ASSERT_EQ(GetFocus(), window.control);
        ASSERT_TRUE(queue_live_region(c.message, c.kind));
        const std::vector<Heard> heard = listener.wait_for(++expected);
        ASSERT_EQ(heard.size(), expected) << "heard once, no more, no less";
        const Heard& last = heard.back();
        // What the listener saw, for the record of a run.
        std::printf("[listener] %s: accepted=%d name=\"%s\" foreground=\"%s\"\n", c.where, int(last.accepted),
                    last.name.c_str(), last.foreground.c_str());
        EXPECT_TRUE(last.accepted) << "the event's window is not the foreground window or inside it";
        EXPECT_EQ(last.name, utf8(c.message));
        wchar_t title[256] = L"";
        GetWindowTextW(window.frame, title, 256);
        EXPECT_EQ(last.foreground, utf8(title));
        EXPECT_EQ(GetFocus(), window.control) << "the announcement moved the focus";
    };

    check({"focus in the main window's list", L"Selected Interview.wav.", AnnouncementKind::outcome}, main);
    {
        TestWindow progress(L"Processing", L"BUTTON", L"Cancel", main.frame);
        check({"focus on the progress window's Cancel", L"Uploading Interview.wav: 40 percent.",
               AnnouncementKind::progress},
              progress);
        check({"a failure while the progress window is in front",
               L"Could not load the presets: Auphonic could not be reached.", AnnouncementKind::failure},
              progress);
        // The control that shows the rule applies: the event on a control of
        // the window behind is heard and refused.
        SetWindowTextW(main.control, L"Refused behind the progress window.");
        NotifyWinEvent(0x8019 /* EVENT_OBJECT_LIVEREGIONCHANGED */, main.control, OBJID_CLIENT, CHILDID_SELF);
        const std::vector<Heard> behind = listener.wait_for(++expected);
        ASSERT_EQ(behind.size(), expected);
        EXPECT_FALSE(behind.back().accepted);
    }
    {
        TestWindow question(L"Confirm Auphonic upload", L"BUTTON", L"Yes", main.frame);
        check(
            {"focus in a question", L"Upload finished for Caf\u00e9 \u03a9mega.", AnnouncementKind::outcome},
            question);
    }
    main.bring_forward();
    check({"the main window again, after the windows in front closed", L"Processing complete.",
           AnnouncementKind::outcome},
          main);
}

TEST_F(AnnouncementEvents, MessagesInQuickSuccessionAreEachHeardInOrder) {
    TestWindow main(L"Tarnwick", L"LISTBOX", L"", nullptr);
    ASSERT_EQ(program_foreground_window(), main.frame);
    // A newer progress message replaces a waiting one; the rest wait their turn.
    for (const wchar_t* message :
         {L"Batch finished.", L"Step 1 of 3.", L"Step 2 of 3.", L"Saved report.txt."}) {
        const AnnouncementKind kind =
            message[0] == L'S' && message[1] == L't' ? AnnouncementKind::progress : AnnouncementKind::outcome;
        ASSERT_TRUE(queue_live_region(message, kind));
    }
    const std::vector<Heard> heard = listener.wait_for(3);
    std::vector<std::string> names;
    for (const Heard& event : heard) {
        names.push_back(event.name);
        EXPECT_TRUE(event.accepted) << event.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Batch finished.", "Step 2 of 3.", "Saved report.txt."}));
}

TEST_F(AnnouncementEvents, AStaleMessageIsDroppedAndNothingIsQueuedWithoutAWindow) {
    TestWindow main(L"Tarnwick", L"LISTBOX", L"", nullptr);
    ASSERT_TRUE(queue_live_region(L"2 matching commands.", AnnouncementKind::outcome, [] { return false; }));
    ASSERT_TRUE(queue_live_region(L"No matching commands.", AnnouncementKind::outcome, [] { return true; }));
    const std::vector<Heard> heard = listener.wait_for(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "No matching commands.");
    EXPECT_FALSE(queue_live_region(L"", AnnouncementKind::outcome));
}

// Under Wine 8 (and before Windows 10 1709) UiaRaiseNotificationEvent does not
// exist: the automatic order then takes the live region, and nothing else.
TEST_F(AnnouncementEvents, WithoutUiaNotificationsTheAutomaticOrderTakesTheLiveRegion) {
    if (windows_impl::uia_notifications_available()) {
        GTEST_SKIP() << "this system raises UI Automation notifications";
    }
    TestWindow main(L"Tarnwick", L"LISTBOX", L"", nullptr);
    const std::wstring message = L"Could not open the outputs folder: Access is denied.";
    const AnnouncementRoute route = route_announcement(
        AnnouncementMode::automatic,
        {[] { return false; },  // no screen reader API: neither NVDA's library nor JAWS runs under Wine
         [&] { return windows_impl::show_balloon_notice(message); },
         [&] {
             return windows_impl::raise_uia_notification(announcing_window(), message,
                                                         AnnouncementKind::failure);
         },
         [&] { return queue_live_region(message, AnnouncementKind::failure); }});
    EXPECT_EQ(route, (AnnouncementRoute{false, false, false, true}));
    const std::vector<Heard> heard = listener.wait_for(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].accepted);
    EXPECT_EQ(heard[0].name, utf8(message));
}

TEST_F(AnnouncementEvents, NoBalloonWhileTheProgramIsInFront) {
    TestWindow main(L"Tarnwick", L"LISTBOX", L"", nullptr);
    ASSERT_EQ(program_foreground_window(), main.frame);
    EXPECT_FALSE(windows_impl::show_balloon_notice(L"Processing complete."));
    EXPECT_EQ(announcing_window(), main.frame);
}

}  // namespace
}  // namespace tarnwick::platform
