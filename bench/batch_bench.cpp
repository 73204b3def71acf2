// How close a batch run comes to its lower bound: the batch logic as the
// Batch page runs it (two clients, the paced announcer, the state line),
// without a window, against the local test service (in process) with a
// simulated processing time per production and an upload rate limit.
//
// The lower bound is the sum of the upload times, plus one processing time,
// plus one download time: the uplink never idles and only the last file's
// processing and download are waited for. The upload times are those of the
// run itself, as the service took the bodies in; the download time is that of
// one download alone. The time between status reads is scaled down as the
// processing time is: 10 s for 6 minutes.
//
// The processing time is given in upload times (--processing-uploads, a list:
// one case each) or in milliseconds (--processing-ms, one case). The batch
// learns how many productions may wait at the service from its own upload and
// processing times, up to MAX_WAITING_PRODUCTIONS, which keeps the uplink busy
// while processing takes up to eight uploads; a longer one measures that
// ceiling rather than the pipeline.
//
// Usage: tarnwick_batch_bench [--files 20] [--upload-ms 500]
//                             [--processing-uploads 1,4,8 | --processing-ms 1500]
// The measurements of each case go to standard error; with BATCH_BENCH_TRACE
// set, the run's state lines too, with their times.
//
// Prints one line per case: batch: {files} files, processing {p} uploads,
// wall {w} s, lower bound {b} s, ratio {w/b}, at most {n} waiting
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_auphonic.h"
#include "runs/batch_pipeline.h"
#include "service/auphonic_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint64_t UPLOAD_BYTES_PER_SECOND = 2 * 1024 * 1024;
constexpr int CALIBRATION_RUNS = 3;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(int files, int upload_ms, int processing_ms) {
    const double processing_uploads = static_cast<double>(processing_ms) / upload_ms;
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarnwick-batch-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;
    {
        tarnwick::testing::FakeAuphonic service(folder / "service");
        service.set_presets(nlohmann::json::array(
            {{{"preset_name", "Bench"}, {"uuid", "preset-bench"}, {"output_files", {{{"format", "mp3"}}}}}}));
        service.set_throttle(UPLOAD_BYTES_PER_SECOND);
        service.set_processing_time(std::chrono::milliseconds(processing_ms));
        const tarnwick::ServiceEndpoint endpoint{service.api_base(), service.ca_file().string()};
        auto client = [&endpoint] {
            return std::make_unique<tarnwick::AuphonicClient>("bench-key", 60, endpoint);
        };

        tarnwick::BatchRequest request;
        request.preset_uuid = "preset-bench";
        std::filesystem::create_directories(folder / "recordings");
        for (int i = 0; i < files; ++i)
            request.files.push_back(folder / "recordings" / ("episode-" + std::to_string(i + 1) + ".wav"));
        auto write_files = [&request](std::uint64_t bytes) {
            for (const auto& file : request.files)
                std::ofstream(file, std::ios::binary) << std::string(bytes, 'a');
        };

        // The rate limit's pacing and the transfer's own costs make an upload
        // slower than the nominal rate says: one trial upload sizes the files
        // so that one takes about `upload_ms`.
        std::uint64_t bytes = UPLOAD_BYTES_PER_SECOND * static_cast<std::uint64_t>(upload_ms) / 1000;
        write_files(bytes);
        {
            auto trial = client();
            const std::string uuid =
                trial->create_single("Trial", "preset-bench", nlohmann::json::object(), std::nullopt)["uuid"];
            const auto start = Clock::now();
            trial->upload_single(uuid, request.files.front(), [](const std::string&) {});
            bytes = static_cast<std::uint64_t>(bytes * (upload_ms / 1000.0) / seconds_since(start));
            write_files(bytes);
        }

        // One download alone, the mean of a few.
        double download_seconds = 0;
        {
            auto alone = client();
            for (int i = 0; i < CALIBRATION_RUNS; ++i) {
                const std::string done = service.add_done_production("Alone", "alone.mp3", 1000);
                const auto target = folder / ("alone-" + std::to_string(i) + ".mp3");
                const auto start = Clock::now();
                alone->download(
                    service.production(done)["output_files"][0]["download_url"].get<std::string>(), target);
                download_seconds += seconds_since(start) / CALIBRATION_RUNS;
            }
        }
        service.clear_requests();

        auto uploads = client();
        auto statuses = client();
        tarnwick::CancelFlag cancel;
        tarnwick::BatchOptions options;
        // Ten waits between status reads, scaled as six minutes of processing
        // are scaled to `processing_ms`.
        options.wait_step = std::max(1ms, std::chrono::milliseconds(processing_ms / 360));
        std::size_t messages = 0;
        const auto start = Clock::now();
        if (std::getenv("BATCH_BENCH_TRACE"))
            options.show_state = [start](const std::string& line) {
                std::fprintf(stderr, "%7.3f %s\n", seconds_since(start), line.c_str());
            };
        const tarnwick::BatchResult result = tarnwick::run_batch(
            *uploads, *statuses, request, cancel, [&messages](const std::string&) { ++messages; },
            folder / "outputs", options);
        const double wall = seconds_since(start);

        double upload_seconds = 0;
        for (const auto& sent : service.requests()) {
            if (sent.path.ends_with("/upload.json"))
                upload_seconds += std::chrono::duration<double>(sent.body_read - sent.arrived).count();
        }
        const double lower_bound = upload_seconds + processing_ms / 1000.0 + download_seconds;

        std::fprintf(stderr, "uploads %.3f s (%.3f s each), download alone %.3f s, processing %.3f s\n",
                     upload_seconds, upload_seconds / files, download_seconds, processing_ms / 1000.0);
        std::fprintf(stderr, "completed %zu, failed %zu, spoken messages %zu\n", result.successes.size(),
                     result.failures.size(), messages);
        if (result.successes.size() != static_cast<std::size_t>(files)) status = 1;
        std::printf(
            "batch: %d files, processing %g uploads, wall %.2f s, lower bound %.2f s, ratio %.2f, "
            "at most %zu waiting\n",
            files, processing_uploads, wall, lower_bound, wall / lower_bound, result.most_waiting);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 20;
    int upload_ms = 500;
    int processing_ms = -1;
    std::vector<double> processing_uploads = {1, 4, 8};
    bool valid = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--upload-ms") == 0) upload_ms = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--processing-ms") == 0) processing_ms = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--processing-uploads") == 0) {
            processing_uploads.clear();
            std::istringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');) {
                const double uploads = std::atof(item.c_str());
                valid = valid && uploads >= 0;
                processing_uploads.push_back(uploads);
            }
        }
    }
    if (files <= 0 || upload_ms <= 0 || !valid || processing_uploads.empty()) {
        std::fprintf(stderr,
                     "Usage: tarnwick_batch_bench [--files 20] [--upload-ms 500]\n"
                     "                            [--processing-uploads 1,4,8 | --processing-ms 1500]\n");
        return 2;
    }
    if (processing_ms >= 0) return run(files, upload_ms, processing_ms);
    int status = 0;
    for (const double uploads : processing_uploads)
        status |= run(files, upload_ms, static_cast<int>(uploads * upload_ms));
    return status;
}
