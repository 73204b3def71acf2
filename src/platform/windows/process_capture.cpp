/*
 * Starts a child process with its output and error streams connected to two pipes, and collects
 * both while waiting for it under a time limit. The parent keeps the reading ends and must close
 * its copies of the writing ends once the child runs, or the reading would not end. One thread
 * drains each pipe, and both are joined before the result is used or an error is thrown. Handles
 * are held by a small owning class, so an early throw closes them.
 */
#include "platform/windows/process_capture.h"

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <stdexcept>
#include <thread>

#include "platform/windows/command_line.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform::windows_impl {
namespace {

// Owns one Windows handle. Copying is deleted because two owners would close the same handle
// twice.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    // For calls that write a handle through a pointer. Use it on an empty object only: a handle
    // already held would be overwritten without being closed.
    HANDLE* out() { return &handle_; }
    void close() {
        // Both empty forms are skipped, since CreateFileW reports failure with
        // INVALID_HANDLE_VALUE, not null. Resetting to null lets the destructor run after an
        // explicit close.
        if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// ReadFile fails once the last writing end is closed and the pipe is drained, which ends the loop.
void read_all(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

}  // namespace

CapturedRun run_captured(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                         std::chrono::milliseconds limit) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle out_read, out_write, err_read, err_write;
    if (!CreatePipe(out_read.out(), out_write.out(), &inheritable, 0) ||
        !CreatePipe(err_read.out(), err_write.out(), &inheritable, 0))
        throw last_windows_error("Could not create a pipe");
    // Our ends stay in this process.
    SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr));
    if (nothing.get() == INVALID_HANDLE_VALUE) throw last_windows_error("Could not open NUL");

    // Exactly these three handles are inherited, not every inheritable one
    // another thread may hold at this moment.
    HANDLE inherited[] = {nothing.get(), out_write.get(), err_write.get()};
    SIZE_T size = 0;
    // This call is expected to fail; it only reports the size the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> list_memory(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        throw last_windows_error("Could not prepare the process attributes");
    // The list keeps a pointer to `inherited`, not a copy, so the array must live until the list
    // is deleted.
    const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    // The size of the extended structure, which goes with EXTENDED_STARTUPINFO_PRESENT below.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nothing.get();
    startup.StartupInfo.hStdOutput = out_write.get();
    startup.StartupInfo.hStdError = err_write.get();
    startup.lpAttributeList = list;

    const std::wstring application = program.wstring();
    // Not const, because CreateProcessW may write to the command line buffer.
    std::wstring line = command_line(application, arguments);
    PROCESS_INFORMATION process{};
    const BOOL started =
        listed && CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                 nullptr, nullptr, &startup.StartupInfo, &process);
    // Read before the clean-up below can change it; it also covers a failed attribute update, when
    // `listed` skips the start.
    const DWORD start_error = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!started) throw windows_error(start_error, "Could not start " + program.string());
    Handle process_handle(process.hProcess);
    CloseHandle(process.hThread);
    // Only the child holds the writing ends now, so reading ends when it does.
    out_write.close();
    err_write.close();
    nothing.close();

    CapturedRun run;
    // Both pipes are drained at once: a child blocked on a full error pipe would never finish its
    // output. Each thread fills its own string.
    std::thread error_reader([&] { read_all(err_read.get(), run.errors); });
    std::thread output_reader([&] { read_all(out_read.get(), run.output); });
    const DWORD waited = WaitForSingleObject(process_handle.get(), static_cast<DWORD>(limit.count()));
    // Ending the child closes its writing ends, so that the joins below can return.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process_handle.get(), 1);
    output_reader.join();
    error_reader.join();
    if (waited != WAIT_OBJECT_0)
        throw std::runtime_error(program.filename().string() + " did not finish within " +
                                 std::to_string(limit.count() / 1000) + " seconds.");
    GetExitCodeProcess(process_handle.get(), &run.exit_code);
    return run;
}

}  // namespace tarnwick::platform::windows_impl
