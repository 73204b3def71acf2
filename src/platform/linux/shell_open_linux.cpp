#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/shell_open.h"

extern char** environ;

namespace tarnwick::platform {

void open_with_default_program(const std::filesystem::path& target) {
    std::string program = "xdg-open";
    std::string argument = target.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The path is one argument vector entry, never parsed by a shell.
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "Could not start xdg-open");
    }
    // xdg-open may keep running as the opened program; reap it without waiting here.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace tarnwick::platform
