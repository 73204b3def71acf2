// How long History takes to show each page of an account with many
// productions: the main window against the local test service (in process),
// loading the newest 100 and then every older page in turn. Prints the time
// of each page; the last pages should take no longer than the first.
// Needs a display (run under xvfb-run).
//
// Usage: tarnwick_history_bench [--productions 5000]
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "sections/history_page.h"
#include "ui/readable_list.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

using Clock = std::chrono::steady_clock;

int run(int productions) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarnwick-history-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;
    {
        tarnwick::testing::FakeAuphonic service(folder);
        for (int i = 0; i < productions; ++i)
            service.add_done_production("Episode " + std::to_string(i), "e.mp3", 10);

        auto* frame = new tarnwick::MainFrame(false);
        frame->session().service_endpoint = {service.api_base(), service.ca_file().string()};
        frame->session().api_key = "bench-key";
        frame->Show();
        tarnwick::HistoryPage& history = frame->history();

        std::printf("page  rows  milliseconds\n");
        for (int page = 0; page == 0 || history.load_older_button()->IsEnabled(); ++page) {
            const auto start = Clock::now();
            history.on_history(page > 0);
            const auto spent = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%4d  %4zu  %8.1f\n", page + 1, history.list()->row_count(), spent);
            if (page > productions / 100 + 1) {
                status = 1;
                break;
            }
        }
        if (history.list()->row_count() != std::size_t(productions)) status = 1;
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    std::filesystem::remove_all(folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int productions = 5000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--productions") == 0) productions = std::atoi(argv[i + 1]);
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The toolkit could not start; is DISPLAY set?\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int status = run(productions);
    wxEntryCleanup();
    return status;
}
