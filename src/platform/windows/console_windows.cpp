#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/console.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {

namespace {

std::function<void()> first_interrupt;
std::atomic<int> interrupts{0};
int interrupt_exit_code = 130;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // Windows calls this on a thread of its own for each event.
    if (interrupts.fetch_add(1) == 0) {
        std::thread(first_interrupt).detach();
        return TRUE;
    }
    std::fflush(nullptr);
    std::_Exit(interrupt_exit_code);
}

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::optional<std::string> read_hidden_line() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(STD_INPUT_HANDLE)) {
        DWORD mode = 0;
        GetConsoleMode(input, &mode);
        SetConsoleMode(input, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
        std::wstring line;
        wchar_t buffer[256];
        DWORD got = 0;
        bool ended = false;
        while (!ended && ReadConsoleW(input, buffer, 256, &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                if (buffer[i] == L'\n') {
                    ended = true;
                    break;
                }
                if (buffer[i] != L'\r') line += buffer[i];
            }
        }
        SetConsoleMode(input, mode);
        std::fputs("\n", stderr);
        if (!ended && line.empty()) return std::nullopt;
        return windows_impl::narrow(line);
    }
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
