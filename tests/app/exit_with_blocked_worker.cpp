// Starts the real program with a worker thread that never finishes, closes the
// main window, and lets CTest check that the process still ends with code 0.
#include <wx/app.h>
#include <wx/toplevel.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/tarnwick_app.h"

int main(int argc, char** argv) {
    static std::mutex mutex;
    static std::condition_variable never;
    std::thread([] {
        std::unique_lock lock(mutex);
        never.wait(lock, [] { return false; });
    }).detach();
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        wxTheApp->CallAfter([] { wxTheApp->GetTopWindow()->Close(); });
    }).detach();
    return tarnwick::run_interactive(argc, argv);
}
