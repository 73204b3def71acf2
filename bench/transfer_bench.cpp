// Upload and download throughput of the service client against the local test
// service, side by side with the curl command doing the same transfers to the
// same service in the same run, and the client's peak resident memory.
//
// Usage: tarnwick_transfer_bench [--sizes-mib 100,1024] [--folder DIR]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "service/auphonic_client.h"

// Measures four transfers for each size, an upload and a download by the client and by curl, one
// after the other and each in a process of its own. main starts the service first, since its
// address and certificate file are read from its output, and stops it after the last size. The
// client's work goes through in_child and curl's through command; both return a Run, so the two
// are timed and judged alike. Input files are made and deleted outside the timed spans.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Filled by start_service. The pid is kept because main must signal and reap the process at the
// end.
struct Service {
    pid_t pid = 0;
    std::string api_base;
    std::string ca_file;
};

// Spawns the service with its standard output on a pipe and blocks until it has printed both
// values or closed its output. In the second case the missing value stays empty, which main checks
// for api_base.
Service start_service(const std::filesystem::path& folder) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    // argv holds a pointer into this string, so it must live until posix_spawn has returned.
    const std::string folder_text = folder.string();
    std::vector<char*> argv = {const_cast<char*>(FAKE_SERVICE_PATH), const_cast<char*>("--folder"),
                               const_cast<char*>(folder_text.c_str()), nullptr};
    Service service;
    if (posix_spawn(&service.pid, FAKE_SERVICE_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("could not start the local test service");
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end: while one is open, fgets sees no end of
    // file, and a service that died early would leave the loop below waiting forever.
    close(pipe_fds[1]);
    FILE* out = fdopen(pipe_fds[0], "r");
    char line[4096];
    // The two lines may come in either order, and lines with another first word are passed over.
    while ((service.api_base.empty() || service.ca_file.empty()) && fgets(line, sizeof line, out)) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key == "api_base") service.api_base = value;
        if (key == "ca_file") service.ca_file = value;
    }
    fclose(out);
    return service;
}

// The defaults describe a failed run, which is what command returns when the program cannot be
// spawned.
struct Run {
    double seconds = 0;
    // Linux reports ru_maxrss in KiB; main divides by 1024 to print MiB.
    long peak_rss_kib = 0;
    bool ok = false;
};

// Runs `work` in a child process, so that its peak memory is its own.
template <typename Work>
Run in_child(Work work) {
    // The clock starts before the fork, so process start and exit count for the client as they do
    // for curl in command.
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            work();
            // _exit leaves out the exit handlers and the flushing of stdio buffers. The child has
            // a copy of the parent's unflushed table rows, and a normal exit would print them a
            // second time when output goes to a file or pipe.
            _exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "client failed: %s\n", error.what());
            _exit(1);
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children reaped so far.
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.peak_rss_kib = usage.ru_maxrss;
    // A child killed by a signal has no exit status, so WIFEXITED is tested first and such a run
    // counts as failed.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Runs a program found through PATH, with args[0] as its name, and waits for it. The argv pointers
// refer to the strings in args, which therefore must not change before the spawn.
Run command(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(Clock::now() - started).count(), usage.ru_maxrss,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Writes whole 1 MiB blocks and trims the last one: a size of 1,500,000 gives writes of 1,048,576
// and 451,424 bytes. Size 0 leaves an empty file.
void make_input(const std::filesystem::path& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    // The bytes begin 0, 131, 6, and the shifted term adds one more after every 512 bytes, so
    // neighbouring 512-byte stretches differ.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
    for (std::uint64_t written = 0; written < size; written += block.size()) {
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written)));
    }
}

// 100 MiB, or 104,857,600 bytes, in 0.5 s gives 200.
double mib_per_second(std::uint64_t bytes, double seconds) {
    return bytes / 1048576.0 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> sizes_mib = {100, 1024};
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick-transfer-bench";
    // Options are read in pairs; a last option without a value is ignored, as is an unknown pair.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--folder") folder = argv[i + 1];
        if (option == "--sizes-mib") {
            sizes_mib.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');) sizes_mib.push_back(std::stoull(item));
        }
    }
    std::filesystem::create_directories(folder);
    const Service service = start_service(folder / "service");
    if (service.api_base.empty()) {
        std::cerr << "The local test service did not start.\n";
        return 2;
    }
    // Takes off four characters, the length of "/api": a base ending in that becomes the bare
    // origin, to which the blob path below is joined.
    const std::string origin = service.api_base.substr(0, service.api_base.size() - 4);
    const tarnwick::ServiceEndpoint endpoint{service.api_base, service.ca_file};
    const std::string key = "bench-key";
    int failures = 0;

    // The widths match those of the rows below; the 14 of the last heading are the row's 10 for
    // the number plus 4 for " MiB".
    std::printf("%-10s %-9s %12s %12s %7s %14s\n", "size", "direction", "client MiB/s", "curl MiB/s", "ratio",
                "client peak");
    for (const std::uint64_t mib : sizes_mib) {
        const std::uint64_t bytes = mib * 1024 * 1024;
        const auto input = folder / ("input-" + std::to_string(mib) + ".wav");
        make_input(input, bytes);

        // Upload: the client's whole upload call against curl -F on the same file.
        std::string uuid;
        {
            // The production is created before either clock starts, and both uploads then go to
            // the same uuid.
            tarnwick::AuphonicClient setup(key, 60, endpoint);
            uuid = setup.create_single("Bench", "", nlohmann::json::object(), std::nullopt)["uuid"];
        }
        // The client is built inside the child, so its setup is part of the time and of the peak.
        // Capturing by reference works because fork gives the child a copy of these variables.
        const Run client_up = in_child([&] {
            tarnwick::AuphonicClient client(key, 60, endpoint);
            client.upload_single(uuid, input, [](const std::string&) {});
        });
        const Run curl_up = command({"curl", "-sS", "-o", "/dev/null", "--cacert", service.ca_file, "-H",
                                     "Authorization: Bearer " + key, "-F", "input_file=@" + input.string(),
                                     service.api_base + "/production/" + uuid + "/upload.json"});

        // Download: the same generated body of `bytes` bytes, written to disk by both.
        const std::string url = origin + "/files/blob/" + std::to_string(bytes);
        const auto client_file = folder / "client-download.bin";
        const auto curl_file = folder / "curl-download.bin";
        // Files left by an interrupted run would otherwise be able to pass the size check below.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(client_file);
        std::filesystem::remove(curl_file);
        const Run client_down = in_child([&] {
            tarnwick::AuphonicClient client(key, 60, endpoint);
            client.download(url, client_file);
        });
        const Run curl_down =
            command({"curl", "-sS", "-o", curl_file.string(), "--cacert", service.ca_file, url});
        // file_size throws for a missing file, so both exists checks have to come first.
        const bool same_size = std::filesystem::exists(client_file) && std::filesystem::exists(curl_file) &&
                               std::filesystem::file_size(client_file) == bytes &&
                               std::filesystem::file_size(curl_file) == bytes;
        // Deleting here, before the next size, keeps the disk from holding the files of several
        // sizes at once.
        std::filesystem::remove(client_file);
        std::filesystem::remove(curl_file);
        std::filesystem::remove(input);

        for (const auto& [direction, client, curl] :
             {std::tuple{"upload", client_up, curl_up}, std::tuple{"download", client_down, curl_down}}) {
            // The ratio printed from these is client over curl, so above 1 the client was the
            // faster one.
            const double client_rate = mib_per_second(bytes, client.seconds);
            const double curl_rate = mib_per_second(bytes, curl.seconds);
            std::printf("%-10s %-9s %12.1f %12.1f %7.2f %10.1f MiB%s\n",
                        (std::to_string(mib) + " MiB").c_str(), direction, client_rate, curl_rate,
                        client_rate / curl_rate, client.peak_rss_kib / 1024.0,
                        client.ok && curl.ok ? "" : "  (a transfer failed)");
            // A failed transfer keeps its row, with a note, and makes the exit status 1. A wrong
            // download size counts separately below.
            if (!client.ok || !curl.ok) ++failures;
        }
        if (!same_size) {
            std::printf("download sizes differ from %llu bytes\n", static_cast<unsigned long long>(bytes));
            ++failures;
        }
    }
    kill(service.pid, SIGTERM);
    // Waits for the service to end, so that it is reaped before the benchmark returns.
    waitpid(service.pid, nullptr, 0);
    return failures == 0 ? 0 : 1;
}
