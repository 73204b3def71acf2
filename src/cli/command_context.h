#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cancel_flag.h"
#include "runs/journal.h"
#include "runs/production_runner.h"
#include "service/auphonic_client.h"

// What every command of tarnwick-cli shares: where its words go, how it ends,
// and the service, key, journal and folders of the window program.
namespace tarnwick::cli {

// The program's exit codes.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_KEY = 3;
inline constexpr int EXIT_UNREACHABLE = 4;
inline constexpr int EXIT_INTERRUPTED = 130;

// Ends a command with `code`; the message is a sentence for the user.
class CommandError : public std::runtime_error {
public:
    CommandError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Statuses go to standard error as one line per event (or, asked for on a
// terminal, as one line rewritten in place); results go to standard output.
// Thread-safe: a batch reports from two threads.
class Output {
public:
    bool json = false;
    bool bar = false;

    void status(const std::string& line);
    void result(const std::string& line);
    void json_result(const nlohmann::json& value);
    // Ends the rewritten line, so the next output starts a line of its own.
    void end_bar();
    ProgressCallback status_callback() {
        return [this](const std::string& line) { status(line); };
    }

private:
    std::mutex mutex_;
    std::size_t bar_length_ = 0;
};

class Context {
public:
    Context(Output& output, const CancelFlag& interrupt);

    Output& out;
    // Set by the first Ctrl+C.
    const CancelFlag& interrupt;
    ServiceEndpoint endpoint;
    std::chrono::milliseconds poll_step = POLL_WAIT_STEP;
    std::optional<std::chrono::milliseconds> upload_period;
    // The waits before a cut transfer is tried again; empty: the client's own.
    std::vector<std::chrono::milliseconds> retry_waits;

    // A client with the saved key; throws CommandError (EXIT_KEY) when no
    // usable key is saved.
    std::shared_ptr<AuphonicClient> client() const;
    // The window program's journal.
    std::shared_ptr<Journal> journal() const;
};

// The exit code for `error`, its sentence said on standard error.
int report_error(Output& out, std::exception_ptr error);

}  // namespace tarnwick::cli
