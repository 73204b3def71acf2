/*
 * Carries what the commands share: output under one lock, the client built from the saved key, and
 * the turning of exceptions into exit codes. Status lines go to standard error and results to
 * standard output. In bar mode a status rewrites the last one, so end_bar must run before a result
 * is written. Context hands out a new client or journal on each call; report_error is the last
 * stop for what a command throws.
 */
#include "cli/command_context.h"

#include <cstdio>
#include <cstdlib>

#include "base/build_settings.h"
#include "settings/api_key_store.h"

namespace tarnwick::cli {

namespace {

const char* const NO_KEY_MESSAGE = "No Auphonic API key is saved. Save one with: tarnwick-cli key set";

void write_line(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

#ifdef TARNWICK_SELF_TEST_HOOKS
// Test builds only: the tests point the program at the local test service
// and shorten its waits. Shipped builds read none of this.
void apply_test_settings(Context& context) {
    if (const char* base = std::getenv("TARNWICK_TEST_API_BASE"); base && *base) {
        const char* ca = std::getenv("TARNWICK_TEST_CA_BUNDLE");
        context.endpoint = {base, ca ? ca : ""};
    }
    if (const char* step = std::getenv("TARNWICK_TEST_POLL_STEP_MS"); step && *step)
        context.poll_step = std::chrono::milliseconds(std::atoi(step));
    if (const char* period = std::getenv("TARNWICK_TEST_UPLOAD_PERIOD_MS"); period && *period)
        context.upload_period = std::chrono::milliseconds(std::atoi(period));
    // One number gives three equal waits: 20 becomes 20, 20 and 20 ms, and client() then passes
    // these on in place of the client's own.
    if (const char* wait = std::getenv("TARNWICK_TEST_RETRY_WAIT_MS"); wait && *wait)
        context.retry_waits.assign(3, std::chrono::milliseconds(std::atoi(wait)));
}
#else
void apply_test_settings(Context&) {}
#endif

}  // namespace

void Output::status(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!bar) return write_line(stderr, line);
    std::string shown = "\r" + line;
    // Pads with blanks to cover the rest of a longer line: after 20 characters, a line of 5 gets
    // 15 spaces.
    if (line.size() < bar_length_) shown += std::string(bar_length_ - line.size(), ' ');
    bar_length_ = line.size();
    std::fputs(shown.c_str(), stderr);
    std::fflush(stderr);
}

void Output::end_bar() {
    std::lock_guard lock(mutex_);
    // Only an open bar line gets a newline, and the length is then reset, so a second call in a
    // row prints nothing.
    if (bar && bar_length_ > 0) std::fputc('\n', stderr);
    bar_length_ = 0;
}

void Output::result(const std::string& line) {
    std::lock_guard lock(mutex_);
    write_line(stdout, line);
}

void Output::json_result(const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    // Keeps non-ASCII text as it is, and replaces bytes that are not valid UTF-8, where dump would
    // otherwise throw.
    write_line(stdout, value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

Context::Context(Output& output, const CancelFlag& flag) : out(output), interrupt(flag) {
    apply_test_settings(*this);
}

std::shared_ptr<AuphonicClient> Context::client() const {
    std::optional<std::string> key;
    // A key that cannot be read and a key that was never saved get different sentences but the
    // same exit code.
    try {
        key = load_api_key();
    } catch (const std::exception&) {
        throw CommandError(EXIT_KEY,
                           "The saved API key could not be read. Save it again with: tarnwick-cli key set");
    }
    if (!key) throw CommandError(EXIT_KEY, NO_KEY_MESSAGE);
    try {
        auto made = std::make_shared<AuphonicClient>(*key, AuphonicClient::DEFAULT_TIMEOUT, endpoint);
        if (upload_period) made->set_upload_update_period(*upload_period);
        if (!retry_waits.empty()) made->set_retry_waits(retry_waits);
        return made;
    } catch (const AuphonicError& error) {
        throw CommandError(EXIT_KEY, error.what());
    }
}

std::shared_ptr<Journal> Context::journal() const {
    return std::make_shared<Journal>(journal_file());
}

int report_error(Output& out, std::exception_ptr error) {
    out.end_bar();
    try {
        // CommandError derives from std::exception, so the general handler must stay last, or the
        // command's own exit code would be lost.
        std::rethrow_exception(error);
    } catch (const CommandError& failure) {
        out.status(failure.what());
        return failure.code();
    } catch (const OperationCancelled& cancelled) {
        out.status(cancelled.what());
        return EXIT_INTERRUPTED;
    } catch (const KeyRefused& refused) {
        out.status(std::string(refused.what()) + " Check the API key: tarnwick-cli key set");
        return EXIT_KEY;
    } catch (const ServiceUnavailable& unreachable) {
        out.status(unreachable.what());
        return EXIT_UNREACHABLE;
    } catch (const std::exception& failure) {
        out.status(failure.what());
        return EXIT_SOME_FAILED;
    }
}

}  // namespace tarnwick::cli
