#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/shell_open.h"

extern char** environ;

namespace tarnwick::platform {

namespace {

// xdg-open reports a missing or failing opener through its exit status, but
// it may also stay on as the opened program; a status not given by then
// counts as opened.
constexpr auto OPENER_ANSWER_TIME = std::chrono::milliseconds(1500);
constexpr auto OPENER_POLL = std::chrono::milliseconds(25);

std::string opener_failure(int exit_code) {
    switch (exit_code) {
        case 2:
            return "The location could not be found.";
        case 3:
            return "No program on this computer is set up to open it.";
        case 4:
            return "The program that opens it reported a failure.";
        default:
            return "xdg-open stopped with exit status " + std::to_string(exit_code) + ".";
    }
}

void reap_later(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

void open_with_default_program(const std::filesystem::path& target) {
    std::string program = "xdg-open";
    std::string argument = target.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The path is one argument vector entry, never parsed by a shell.
    if (int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0) {
        throw std::runtime_error("xdg-open could not be started: " + std::string(std::strerror(error)) + ".");
    }
    const auto deadline = std::chrono::steady_clock::now() + OPENER_ANSWER_TIME;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return;  // reaped elsewhere: nothing more to learn
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            if (WIFEXITED(status)) throw std::runtime_error(opener_failure(WEXITSTATUS(status)));
            throw std::runtime_error("xdg-open was stopped before it could open it.");
        }
        std::this_thread::sleep_for(OPENER_POLL);
    }
    reap_later(pid);
}

}  // namespace tarnwick::platform
