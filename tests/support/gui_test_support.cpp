#include "support/gui_test_support.h"

#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace tarnwick::testing {

namespace {

void process_pending() {
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
    } else {
        wxEventLoop temporary;
        wxEventLoopActivator activate(&temporary);
        while (temporary.Pending()) temporary.Dispatch();
        wxTheApp->ProcessIdle();
    }
    wxTheApp->ProcessIdle();
}

}  // namespace

bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        process_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void pump_events(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        process_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tarnwick::testing
