/*
 * Runs a program as a child process for tests and gathers what it prints. The constructor sets up
 * three pipes, starts the child, writes the input and then starts a reader thread that fills two
 * buffers until both streams end. The buffers are shared with the caller under one mutex, and a
 * condition variable wakes a caller waiting for some error text. Waiting for the exit also joins
 * the reader, so the buffers are complete afterwards; the destructor kills a child that was not
 * waited for.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarnwick::testing {

// The built tarnwick-cli as a child process: arguments, environment and
// standard input given; standard output and error collected while it runs.
class CliProcess {
public:
    CliProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& input = "") {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The child drops the original descriptors after duplicating them; if it kept in[1], it
        // would hold its own input open and never read end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> texts{program};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv points into texts, so texts must be complete by now and stay unchanged until the
        // spawn.
        for (auto& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // Values given by the caller replace inherited ones of the same name.
        for (const auto& [name, value] : environment) merged[name] = value;
        std::vector<std::string> pairs;
        for (const auto& [name, value] : merged) pairs.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& pair : pairs) envp.push_back(pair.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error("could not start " + program);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // The parent's write ends must go, or the reader would never see end of file.
        close(out[1]);
        close(err[1]);
        if (!input.empty()) (void)!write(in[1], input.data(), input.size());
        close(in[1]);
        reader_ = std::thread([this, out = out[0], err = err[0]] { read_both(out, err); });
    }

    ~CliProcess() {
        if (!exited_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }

    // Waits for the exit; the exit status, or 128 + the signal that ended it.
    int wait() {
        if (exited_) return code_;
        int status = 0;
        waitpid(pid_, &status, 0);
        if (reader_.joinable()) reader_.join();
        exited_ = true;
        // For example, SIGINT, signal 2, gives 130.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
    }

    // Waits until standard error holds `text`; false after `timeout`.
    bool wait_for_error(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        // The predicate also holds once both streams have ended, so the text is looked up again to
        // tell the two outcomes apart.
        return changed_.wait_for(lock, timeout, [&] {
            return error_.find(text) != std::string::npos || ended_;
        }) && error_.find(text) != std::string::npos;
    }

    void interrupt() { kill(pid_, SIGINT); }

    std::string output() {
        std::lock_guard lock(mutex_);
        return output_;
    }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void read_both(int out, int err) {
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        int open = 2;
        while (open > 0) {
            if (poll(fds, 2, -1) < 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[4096];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    close(fds[i].fd);
                    // poll skips negative descriptors, so a finished stream no longer wakes it.
                    fds[i].fd = -1;
                    --open;
                    continue;
                }
                std::lock_guard lock(mutex_);
                (i == 0 ? output_ : error_).append(buffer, std::size_t(got));
                changed_.notify_all();
            }
        }
        // The flag is set under the mutex, so a waiter cannot miss it between its check and its
        // sleep.
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    std::string error_;
    bool ended_ = false;
    // Set by wait() without the mutex, so wait() and the destructor belong to one thread.
    bool exited_ = false;
    int code_ = -1;
};

}  // namespace tarnwick::testing
