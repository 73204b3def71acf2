#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tarnwick::testing {

// A fresh folder in the temporary folder, removed with its content afterwards.
class WindowsTempDir {
public:
    WindowsTempDir();
    ~WindowsTempDir();
    WindowsTempDir(const WindowsTempDir&) = delete;
    WindowsTempDir& operator=(const WindowsTempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the life of the object (nullptr unsets).
class ScopedWindowsEnv {
public:
    ScopedWindowsEnv(const wchar_t* name, const wchar_t* value);
    ~ScopedWindowsEnv();
    ScopedWindowsEnv(const ScopedWindowsEnv&) = delete;
    ScopedWindowsEnv& operator=(const ScopedWindowsEnv&) = delete;

private:
    std::wstring name_;
    bool had_value_ = false;
    std::wstring old_value_;
};

// The folder of the running test executable, where its helper programs lie.
std::filesystem::path test_binary_folder();

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

// Waits up to `limit` for `file` to exist.
bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace tarnwick::testing
