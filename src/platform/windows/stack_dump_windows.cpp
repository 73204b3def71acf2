// Stack dumps on Windows: an unhandled-exception filter for crashes and a
// watchdog thread, both walking every thread of the process with the x64
// unwind tables (RtlVirtualUnwind). mingw builds carry DWARF rather than PDB
// symbols, so each frame is written as module and offset, which addr2line
// turns into a function and line.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <io.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/stack_dump.h"

namespace tarnwick::platform {
namespace {

constexpr int MAX_FRAMES = 64;

std::atomic<HANDLE> crash_output{INVALID_HANDLE_VALUE};
std::atomic<bool> delayed_written{false};
LPTOP_LEVEL_EXCEPTION_FILTER earlier_filter = nullptr;

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Fixed buffers only: the crash path may run while the heap is locked.
void write_text(HANDLE out, const char* text, int length) {
    DWORD written = 0;
    if (length > 0) WriteFile(out, text, static_cast<DWORD>(length), &written, nullptr);
}

void write_frame(HANDLE out, int depth, DWORD64 address) {
    char line[MAX_PATH + 96];
    char module_name[MAX_PATH] = "?";
    HMODULE module = nullptr;
    DWORD64 offset = address;
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(address), &module) &&
        GetModuleFileNameA(module, module_name, MAX_PATH)) {
        offset = address - reinterpret_cast<DWORD64>(module);
    }
    const int length = std::snprintf(line, sizeof line, "#%d 0x%016llx %s+0x%llx\n", depth,
                                     static_cast<unsigned long long>(address), module_name,
                                     static_cast<unsigned long long>(offset));
    write_text(out, line,
               length < static_cast<int>(sizeof line) ? length : static_cast<int>(sizeof line) - 1);
}

void walk(CONTEXT context, HANDLE out) {
    for (int depth = 0; depth < MAX_FRAMES && context.Rip != 0; ++depth) {
        write_frame(out, depth, context.Rip);
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (!function) {
            // A leaf function: the return address is on top of the stack.
            if (context.Rsp == 0) break;
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handler_data = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                         &establisher, nullptr);
    }
}

void write_thread_header(HANDLE out, DWORD thread_id, const char* note) {
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "Thread %lu%s:\n", static_cast<unsigned long>(thread_id), note);
    write_text(out, line, length);
}

// Every thread but the caller, each suspended while its stack is read. The
// caller's own stack comes from `own` (the crash context) or is captured here.
void dump_all(HANDLE out, const CONTEXT* own) {
    const DWORD self = GetCurrentThreadId();
    write_thread_header(out, self, " (this thread)");
    if (own) {
        walk(*own, out);
    } else {
        CONTEXT context{};
        RtlCaptureContext(&context);
        walk(context, out);
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == self) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION,
                                   FALSE, entry.th32ThreadID);
        if (!thread) continue;
        if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
            CONTEXT context{};
            context.ContextFlags = CONTEXT_FULL;
            write_thread_header(out, entry.th32ThreadID, "");
            if (GetThreadContext(thread, &context)) walk(context, out);
            ResumeThread(thread);
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    FlushFileBuffers(out);
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* exception) {
    const HANDLE out =
        crash_output.exchange(INVALID_HANDLE_VALUE);  // one dump, even if threads crash together
    if (out != INVALID_HANDLE_VALUE) {
        char line[96];
        const int length =
            std::snprintf(line, sizeof line, "Fatal exception 0x%08lx\n",
                          static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
        write_text(out, line, length);
        dump_all(out, exception->ContextRecord);
    }
    // The process then ends as it would have without the dump.
    return earlier_filter ? earlier_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void dump_stacks_on_crash(int fd) {
    crash_output = handle_of(fd);
    earlier_filter = SetUnhandledExceptionFilter(on_crash);
}

void dump_stacks_after(int fd, std::chrono::seconds delay) {
    const HANDLE out = handle_of(fd);
    std::thread([out, delay] {
        std::this_thread::sleep_for(delay);
        dump_all(out, nullptr);
        delayed_written = true;
    }).detach();
}

bool delayed_dump_written() {
    return delayed_written;
}

void write_own_stack(int fd) {
    CONTEXT context{};
    RtlCaptureContext(&context);
    walk(context, handle_of(fd));
}

}  // namespace tarnwick::platform
