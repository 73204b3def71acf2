#pragma once

// A PulseAudio server of the test's own, so that playback can be tested on a
// machine without a sound card or a user's sound server.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing {

inline const char* const PULSEAUDIO = "/usr/bin/pulseaudio";
inline const char* const PACTL = "/usr/bin/pactl";

// Waits (at most ten seconds, for a slow machine) until `condition` holds.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Standard output of a command, or "" when it cannot run.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
        pclose(pipe);
    }
    return out;
}

// A PulseAudio server of the test's own: a private runtime folder, one null
// sink, reachable only through its socket, which PULSE_SERVER names.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& folder) : socket_(folder / "native") {
        std::filesystem::create_directories(folder / "home");
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        const std::string home = "HOME=" + (folder / "home").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + folder.string();
        const std::string protocol =
            "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
        std::vector<std::string> args = {
            PULSEAUDIO,          "--daemonize=no",      "-n",
            "--use-pid-file=no", "--exit-idle-time=-1", "--log-target=stderr",
            "--log-level=0",     "--load=" + protocol,  "--load=module-null-sink sink_name=audition_test"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = {home, runtime, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : env_strings) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, PULSEAUDIO, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        server_ = "unix:" + socket_.string();
        setenv("PULSE_SERVER", server_.c_str(), 1);
    }
    ~PrivateSoundServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
    }
    bool ready() const {
        return pid_ > 0 && eventually([this] {
                   return output_of(pactl("info")).find("Server Name") != std::string::npos;
               });
    }
    std::string pactl(const std::string& command) const {
        return "PULSE_SERVER=" + server_ + " " + PACTL + " " + command + " 2>/dev/null";
    }
    // The playback streams the server holds, one line each.
    std::vector<std::string> streams() const {
        std::vector<std::string> lines;
        std::string all = output_of(pactl("list short sink-inputs"));
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

private:
    std::filesystem::path socket_;
    std::string server_;
    pid_t pid_ = 0;
};

}  // namespace tarnwick::testing
