// The local test service as a program of its own, so that a development build
// configured with -DTARNWICK_API_BASE=https://127.0.0.1:PORT/api and
// -DTARNWICK_CA_BUNDLE=<printed CA file> can be tried by hand.
//
// Usage: tarnwick_fake_auphonic [--port N] [--folder DIR]
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "base/build_settings.h"
#include "fakes/fake_auphonic.h"

int main(int argc, char** argv) {
    int port = 0;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick-fake-auphonic";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--folder")
            folder = argv[i + 1];
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // server threads inherit the mask

    tarnwick::testing::FakeAuphonic service(folder, port);
    service.set_presets(nlohmann::json::array(
        {{{"preset_name", "Podcast speech"},
          {"uuid", "preset-podcast"},
          {"is_multitrack", false},
          {"output_files", {{{"format", "mp3"}, {"bitrate", 192}}}}},
         {{"preset_name", "Interview mix"}, {"uuid", "preset-interview"}, {"is_multitrack", true}}}));
    service.add_done_production("Earlier episode", "earlier-episode.mp3", 64 * 1024);
    std::cout << "api_base " << service.api_base() << "\n"
              << "http_origin " << service.http_origin() << "\n"
              << "ca_file " << service.ca_file().string() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
