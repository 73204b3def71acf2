// Transfers ended by a cancel request, and failures that may pass by themselves.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client_fixture.h"
#include "support/delayed_cancel.h"
#include "support/message_recorder.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::DelayedCancel;
using testing::Fault;

// A slow home connection: a large transfer would take about half a minute.
constexpr std::uint64_t SLOW_LINE = 256 * 1024;
constexpr std::size_t LARGE = 8 * 1024 * 1024;
// A cancel must end a transfer within this time.
constexpr auto PROMPT = 2s;

enum class Outcome { Success, Unavailable, OtherError };

struct Result {
    Outcome outcome = Outcome::Success;
    std::string message;
};

template <typename Action>
Result outcome_of(Action&& action) {
    try {
        action();
    } catch (const ServiceUnavailable& error) {
        return {Outcome::Unavailable, error.what()};
    } catch (const AuphonicError& error) {
        return {Outcome::OtherError, error.what()};
    }
    return {};
}

std::string closed_port_base() {
    // A port that was free a moment ago refuses connections.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api";
}

// Passing failures (the service out of reach, a server error) are told apart
// from lasting ones, with the same messages as before.
TEST_F(ClientTest, FailuresThatMayPassAreToldApart) {
    struct Case {
        std::string name;
        Fault fault;
        Outcome outcome;
        std::string message;  // a prefix
    };
    const std::vector<Case> cases = {
        {"503", Fault::reply(503, {{"error_message", "Down for maintenance."}}), Outcome::Unavailable,
         "Auphonic rejected the request at user.json: Down for maintenance."},
        {"500 without detail", Fault::reply(500, json::object()), Outcome::Unavailable,
         "Auphonic rejected the request at user.json: Internal Server Error"},
        {"502 page from a gateway", Fault::raw(502, "<html>Bad gateway</html>", "text/html"),
         Outcome::Unavailable, "Auphonic returned an unreadable response at user.json."},
        {"connection reset", Fault::reset_after(0), Outcome::Unavailable,
         "Could not load the account information: Auphonic could not be reached."},
        {"time-out", Fault::stall(3s), Outcome::Unavailable,
         "Could not load the account information: Auphonic could not be reached."},
        {"404", Fault::reply(404, {{"error_message", "No such thing."}}), Outcome::OtherError,
         "Auphonic rejected the request at user.json: No such thing."},
        {"401", Fault::reply(401, json::object()), Outcome::OtherError,
         "Auphonic rejected the request at user.json: Unauthorized"},
        {"error member with 200", Fault::reply(200, {{"error_message", "Credits exhausted."}}),
         Outcome::OtherError, "Auphonic rejected the request at user.json: Credits exhausted."},
        {"unreadable 200", Fault::raw(200, "<html>Hello</html>", "text/html"), Outcome::OtherError,
         "Auphonic returned an unreadable response at user.json."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection each time: libcurl sends a request again by itself
        // when a reused connection turns out to be closed.
        auto client = make_client(1);
        service.script("GET", "user.json", c.fault);
        const Result result = outcome_of([&] { client->user(); });
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.message.rfind(c.message, 0), 0u) << result.message;
    }

    AuphonicClient refused(TEST_KEY, 5, {closed_port_base(), service.ca_file().string()});
    const Result refusal = outcome_of([&] { refused.user(); });
    EXPECT_EQ(refusal.outcome, Outcome::Unavailable) << refusal.message;
    EXPECT_EQ(refusal.message, "Could not load the account information: Auphonic could not be reached.");

    // A certificate nobody trusts does not pass by itself.
    AuphonicClient untrusted(TEST_KEY, 5, {service.api_base(), ""});
    EXPECT_EQ(outcome_of([&] { untrusted.user(); }).outcome, Outcome::OtherError);
}

class CancelTest : public ClientTest {
protected:
    CancelTest() {
        client = make_client();
        client->set_cancel_flag(&cancel);
    }

    // Runs `transfer`, cancelling once `ready` holds and a little more time has
    // passed; returns whether it ended with OperationCancelled, and checks that
    // it did so promptly.
    template <typename Transfer>
    bool cancelled_promptly(Transfer&& transfer, std::function<bool()> ready) {
        DelayedCancel press(cancel, std::move(ready), 300ms);
        bool cancelled = false;
        try {
            transfer();
        } catch (const OperationCancelled&) {
            cancelled = true;
        }
        const auto ended = std::chrono::steady_clock::now();
        const auto pressed = press.set_at();
        EXPECT_TRUE(pressed) << "the transfer ended before Cancel was pressed";
        if (pressed) {
            EXPECT_LT(ended - *pressed, PROMPT);
        }
        return cancelled;
    }

    std::unique_ptr<AuphonicClient> client;
    CancelFlag cancel;
};

TEST_F(CancelTest, CancelEndsASlowUploadAndTheClientGoesOn) {
    const auto input = write_file("long show.wav", std::string(LARGE, 'w'));
    const std::string uuid = client->create_single("Long", "", json::object(), std::nullopt)["uuid"];
    service.set_throttle(SLOW_LINE);
    testing::MessageRecorder messages;

    EXPECT_TRUE(cancelled_promptly([&] { client->upload_single(uuid, input, messages.callback()); },
                                   [&] { return !messages.snapshot().empty(); }));

    const std::size_t count = messages.snapshot().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(messages.snapshot().size(), count) << "no announcement after the upload ended";
    EXPECT_EQ(messages.snapshot().front(), "Uploading long show.wav.");
    // Only transfers are cut short: a status read still works with the flag set.
    service.set_throttle(0);
    EXPECT_EQ(client->production(uuid)["uuid"], uuid);
}

TEST_F(CancelTest, CancelEndsASlowDownloadAndLeavesNoFile) {
    service.set_output_size(0);
    const std::string uuid = service.add_done_production("Big", "big.mp3", LARGE);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    service.set_throttle(SLOW_LINE);
    const auto destination = dir / "downloads" / "big.mp3";
    std::filesystem::create_directories(destination.parent_path());

    // Cancel once the first bytes are on disk (in the part file).
    EXPECT_TRUE(cancelled_promptly([&] { client->download(url, destination); },
                                   [&] { return !std::filesystem::is_empty(destination.parent_path()); }));

    EXPECT_TRUE(std::filesystem::is_empty(destination.parent_path()));
}

TEST_F(CancelTest, ATransferAfterCancelEndsAtOnceAndANormalOneIsUntouched) {
    const std::string uuid = service.add_done_production("Small", "small.mp3", 4096);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    const auto input = write_file("take.wav", std::string(4096, 't'));

    client->download(url, dir / "first.mp3");
    EXPECT_EQ(std::filesystem::file_size(dir / "first.mp3"), 4096u);

    cancel.set();
    EXPECT_THROW(client->download(url, dir / "second.mp3"), OperationCancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "second.mp3"));
    EXPECT_THROW(client->upload_single(uuid, input, [](const std::string&) {}), OperationCancelled);
}

}  // namespace
}  // namespace tarnwick
