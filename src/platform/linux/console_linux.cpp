/*
 * Terminal input and Ctrl+C handling on top of POSIX calls. A hidden line is read byte by byte
 * while a scope object keeps echo off, and only if standard input is a terminal. Interrupts are
 * blocked in the calling thread and collected by a detached waiter, so that setup has to come
 * before other threads start.
 */
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/console.h"

namespace tarnwick::platform {

namespace {

// Puts the terminal's echo back however the read ends.
class EchoOff {
public:
    EchoOff() : active_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Keep echoing the line break, so the next output starts a line.
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH also discards input typed before echo went off.
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    // Must stay declared before active_, whose initializer fills it; in the other order the {}
    // would wipe the saved settings.
    termios saved_{};
    bool active_;
};

}  // namespace

std::optional<std::string> read_hidden_line() {
    std::optional<EchoOff> echo;
    if (standard_input_is_terminal()) echo.emplace();
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        // One byte at a time, so nothing after the line break is taken from a later reader.
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "Could not read standard input");
        if (got == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    // Nothing at all before end of input gives nullopt, while a bare line break gives an empty
    // string.
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

bool standard_input_is_terminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

void handle_interrupts(std::function<void()> first, int exit_code) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    // Every thread started later inherits the mask, so only the waiter below
    // ever receives the signal.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The callback runs on this thread, not the caller's. A second Ctrl+C during it stays pending
    // until it returns.
    std::thread([signals, first = std::move(first), exit_code] {
        int received = 0;
        for (int count = 0; count < 2;) {
            if (sigwait(&signals, &received) != 0) continue;
            if (++count == 1) first();
        }
        // Ends the process without running destructors or atexit handlers.
        std::_Exit(exit_code);
    }).detach();
}

}  // namespace tarnwick::platform
