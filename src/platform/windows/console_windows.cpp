#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/console.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {

namespace {

std::function<void()> first_interrupt;
std::atomic<int> interrupts{0};
int interrupt_exit_code = 130;

// Windows calls this on a new thread of its own for each event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (interrupts.fetch_add(1) == 0) {
        first_interrupt();
        return TRUE;
    }
    std::fflush(nullptr);
    std::_Exit(interrupt_exit_code);
}

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Puts the console's input mode back however the read ends.
class EchoOff {
public:
    explicit EchoOff(HANDLE input) : input_(input) {
        active_ = GetConsoleMode(input_, &saved_) != 0;
        // Line input stays on (Windows needs it for the line break to end
        // the read); processed input keeps Ctrl+C a signal, not a character.
        if (active_)
            active_ = SetConsoleMode(input_, (saved_ & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                                 ENABLE_PROCESSED_INPUT) != 0;
    }
    ~EchoOff() {
        if (active_) SetConsoleMode(input_, saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

std::optional<std::string> read_console_line(HANDLE input) {
    std::wstring line;
    wchar_t buffer[256];
    bool ended = false;
    {
        EchoOff echo(input);
        while (!ended) {
            DWORD got = 0;
            if (!ReadConsoleW(input, buffer, 256, &got, nullptr)) {
                if (GetLastError() != ERROR_OPERATION_ABORTED)
                    throw windows_impl::last_windows_error("Could not read standard input");
                got = 0;
            }
            // Ctrl+C aborts the read and discards what was typed on the line;
            // as on Linux, the read goes on (a second Ctrl+C ends the program).
            if (got == 0) {
                SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
                line.clear();
                continue;
            }
            for (DWORD i = 0; i < got && !ended; ++i) {
                if (buffer[i] == L'\n')
                    ended = true;
                else if (buffer[i] != L'\r')
                    line += buffer[i];
            }
            SecureZeroMemory(buffer, sizeof buffer);
        }
    }
    // The typed line break was not echoed.
    std::fputs("\n", stderr);
    std::fflush(stderr);
    // Ctrl+Z at the start of the line is the console's end of input.
    if (!line.empty() && line.front() == L'\x1a') return std::nullopt;
    std::string text = windows_impl::narrow(line);
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return text;
}

}  // namespace

std::optional<std::string> read_hidden_line() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(STD_INPUT_HANDLE)) return read_console_line(input);
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(input, &c, 1, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            throw windows_impl::last_windows_error("Could not read standard input");
        }
        if (got == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    try {
        for (int i = 0; i < count; ++i) arguments.push_back(windows_impl::narrow(wide[i]));
    } catch (...) {
        LocalFree(wide);
        throw;
    }
    LocalFree(wide);
    return arguments;
}

bool standard_input_is_terminal() {
    return is_console(STD_INPUT_HANDLE);
}

bool standard_error_is_terminal() {
    return is_console(STD_ERROR_HANDLE);
}

void handle_interrupts(std::function<void()> first, int exit_code) {
    first_interrupt = std::move(first);
    interrupt_exit_code = exit_code;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace tarnwick::platform
