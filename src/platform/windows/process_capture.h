#pragma once

// Running a console program to its end and reading what it wrote.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::platform::windows_impl {

struct CapturedRun {
    unsigned long exit_code = 0;
    std::string output;  // standard output, as written
    std::string errors;  // standard error, as written
};

// Runs `program` with `arguments` without a console window, its standard
// input empty and only the two output pipes inherited, and waits at most
// `limit`. Throws std::system_error when it cannot be started, and
// std::runtime_error (after ending it) when it runs longer than `limit`.
CapturedRun run_captured(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                         std::chrono::milliseconds limit);

}  // namespace tarnwick::platform::windows_impl
