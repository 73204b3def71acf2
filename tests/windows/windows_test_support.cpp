/*
 * Gives tests scratch folders, temporary environment values, byte-exact file access and a polling
 * wait. The two classes make their change in the constructor and undo it in the destructor, so
 * overrides of one variable must end in reverse order.
 */
#include <windows.h>
// The other Windows headers need windows.h before them.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/user_folders.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick::testing {

WindowsTempDir::WindowsTempDir() {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("tarnwick-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        // CreateDirectoryW fails on an existing name, so success proves the folder is new; a
        // second folder within the same tick moves on to attempt 1.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("No temporary folder could be made");
}

WindowsTempDir::~WindowsTempDir() {
    std::error_code ignored;
    // The error_code overload keeps a file still in use from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

ScopedWindowsEnv::ScopedWindowsEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    if (const wchar_t* old = _wgetenv(name)) {
        had_value_ = true;
        // Copied because the _wputenv_s below may invalidate the pointer.
        old_value_ = old;
    }
    // An empty value removes the variable.
    _wputenv_s(name, value ? value : L"");
}

ScopedWindowsEnv::~ScopedWindowsEnv() {
    _wputenv_s(name_.c_str(), had_value_ ? old_value_.c_str() : L"");
}

fs::path test_binary_folder() {
    return platform::executable_path().parent_path();
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

bool wait_for_file(const fs::path& file, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        // Existence alone ends the wait, so the writer may not have finished.
        if (fs::exists(file, error)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace tarnwick::testing
