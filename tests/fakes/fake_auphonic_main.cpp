// The local test service as a program of its own, so that a development build
// configured with -DTARNWICK_API_BASE=https://127.0.0.1:PORT/api and
// -DTARNWICK_CA_BUNDLE=<printed CA file> can be tried by hand.
//
// The Windows keyboard test runs it as the real host (through a hosts file
// of its own) and reads the requests it prints, one a line. The Windows
// tests under Wine script its faults through the control it prints
// (fake_auphonic_control.h).
//
// Usage: tarnwick_fake_auphonic [--port N] [--folder DIR] [--host NAME]
//                               [--ca-certificate PEM --ca-key PEM]
//                               [--throttle BYTES_PER_SECOND]
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

#include "base/build_settings.h"
#include "fakes/fake_auphonic.h"
#include "fakes/fake_auphonic_control.h"

int main(int argc, char** argv) {
    int port = 0;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick-fake-auphonic";
    tarnwick::testing::FakeAuphonic::Identity identity;
    tarnwick::testing::GivenAuthority authority;
    std::uint64_t throttle = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--folder")
            folder = argv[i + 1];
        else if (option == "--host")
            identity.host_name = argv[i + 1];
        else if (option == "--ca-certificate")
            authority.certificate = argv[i + 1];
        else if (option == "--ca-key")
            authority.key = argv[i + 1];
        else if (option == "--throttle")
            throttle = std::strtoull(argv[i + 1], nullptr, 10);
    }
    if (!authority.certificate.empty() && !authority.key.empty()) identity.authority = authority;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // server threads inherit the mask

    tarnwick::testing::FakeAuphonic service(folder, port, identity);
    service.set_throttle(throttle);
    service.set_presets(nlohmann::json::array(
        {{{"preset_name", "Podcast speech"},
          {"uuid", "preset-podcast"},
          {"is_multitrack", false},
          {"output_files", {{{"format", "mp3"}, {"bitrate", 192}}}}},
         {{"preset_name", "Interview mix"}, {"uuid", "preset-interview"}, {"is_multitrack", true}}}));
    service.add_done_production("Earlier episode", "earlier-episode.mp3", 64 * 1024);
    tarnwick::testing::FakeAuphonicControl control(service);
    std::cout << "api_base " << service.api_base() << "\n"
              << "http_origin " << service.http_origin() << "\n"
              << "control_base " << control.origin() << "\n"
              << "ca_file " << service.ca_file().string() << std::endl;

    // Each request once, as "METHOD target", then "  authorization VALUE"
    // when it has one, then its body on one line as "  body TEXT", or an
    // upload's parts as "  part NAME FILENAME SIZE".
    const timespec poll{0, 200'000'000};
    std::size_t printed = 0;
    while (sigtimedwait(&signals, nullptr, &poll) < 0) {
        const auto requests = service.requests();
        for (; printed < requests.size(); ++printed) {
            const auto& request = requests[printed];
            std::cout << request.method << " " << request.target << "\n";
            if (request.has_header("authorization"))
                std::cout << "  authorization " << request.header("authorization") << "\n";
            if (!request.body.empty()) {
                std::string body = request.body;
                std::replace(body.begin(), body.end(), '\n', ' ');
                std::cout << "  body " << body << "\n";
            }
            for (const auto& part : request.parts)
                std::cout << "  part " << part.name << " " << part.filename << " " << part.size << "\n";
        }
        std::cout.flush();
    }
    return 0;
}
