#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::platform {

using ProcessId = long;

// The running program's process id.
ProcessId current_process_id();

// Starts `program` with `arguments` (each passed as one argument, never
// through a shell) in `working_folder`, inheriting no open files or handles
// besides the standard streams, and does not wait for it. Throws
// std::system_error when it cannot be started. Any thread.
ProcessId start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder);

}  // namespace tarnwick::platform
