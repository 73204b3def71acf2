/*
 * Answers the Linux side of installation and update questions and starts other programs. No
 * installer location is ever reported, and updates are left to the package manager. A program is
 * started with posix_spawn and then waited for on a detached thread, so the caller gets its
 * process id without waiting for it to end.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/installer_registry.h"
#include "platform/package_updates.h"
#include "platform/process_start.h"

extern char** environ;

namespace tarnwick::platform {

std::optional<std::string> installer_install_location(RegistryView) {
    return std::nullopt;
}

std::optional<std::string> package_manager_update_note() {
    return "On Linux, Tarnwick is installed and updated by your system's package manager. Use your software "
           "updater, or run \"sudo apt update\" and then \"sudo apt install --only-upgrade tarnwick\", to "
           "install "
           "this release.";
}

ProcessId current_process_id() {
    return static_cast<ProcessId>(getpid());
}

ProcessId start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder) {
    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so they are taken only once that vector has
    // stopped growing.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0)
        throw std::system_error(error, std::generic_category(), "posix_spawn_file_actions_init");
    // These calls return their error instead of setting errno. Each step runs only while error is
    // 0, so the actions are destroyed on success and failure alike.
    int error = posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    // Nothing but the standard streams goes to the new process.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // argv[0] is used as a path as it stands, with no search through PATH, and the new process
    // inherits this one's environment.
    if (error == 0) error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::system_error(error, std::generic_category(), program.string());
    // Reaped when it ends, so it never lingers as a zombie of ours.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR means waiting
        // again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<ProcessId>(pid);
}

}  // namespace tarnwick::platform
