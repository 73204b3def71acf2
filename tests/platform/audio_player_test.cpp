// The system's audio player against a private PulseAudio server with a null
// sink (no sound card needed), against no sound server at all, and against a
// server that never answers.
#include "platform/audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <thread>

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

extern char** environ;

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

const char* const PULSEAUDIO = "/usr/bin/pulseaudio";
const char* const PACTL = "/usr/bin/pactl";

// Waits (at most ten seconds, for a slow machine) until `condition` holds.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Standard output of a command, or "" when it cannot run.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
        pclose(pipe);
    }
    return out;
}

// A WAV recording of `seconds` of quiet 16-bit stereo at 8 kHz.
std::string recording(double seconds) {
    testing::WavSpec spec;
    spec.channels = 2;
    spec.rate = 8000;
    spec.frames = static_cast<std::uint64_t>(8000 * seconds);
    return testing::wav_file(spec);
}

// A PulseAudio server of the test's own: a private runtime folder, one null
// sink, reachable only through its socket, which PULSE_SERVER names.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const fs::path& folder) : socket_(folder / "native") {
        fs::create_directories(folder / "home");
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        const std::string home = "HOME=" + (folder / "home").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + folder.string();
        const std::string protocol =
            "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
        std::vector<std::string> args = {
            PULSEAUDIO,          "--daemonize=no",      "-n",
            "--use-pid-file=no", "--exit-idle-time=-1", "--log-target=stderr",
            "--log-level=0",     "--load=" + protocol,  "--load=module-null-sink sink_name=audition_test"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = {home, runtime, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : env_strings) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, PULSEAUDIO, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        server_ = "unix:" + socket_.string();
        setenv("PULSE_SERVER", server_.c_str(), 1);
    }
    ~PrivateSoundServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
    }
    bool ready() const {
        return pid_ > 0 && eventually([this] {
                   return output_of(pactl("info")).find("Server Name") != std::string::npos;
               });
    }
    std::string pactl(const std::string& command) const {
        return "PULSE_SERVER=" + server_ + " " + PACTL + " " + command + " 2>/dev/null";
    }
    // The playback streams the server holds, one line each.
    std::vector<std::string> streams() const {
        std::vector<std::string> lines;
        std::string all = output_of(pactl("list short sink-inputs"));
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

private:
    fs::path socket_;
    std::string server_;
    pid_t pid_ = 0;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path audition = dir / "audition-output.wav";

    void SetUp() override { testing::write_file(audition, recording(30)); }
    void TearDown() override { unsetenv("PULSE_SERVER"); }

    // The message play() fails with, or "".
    std::string play_failure(platform::AudioPlayer& player, const fs::path& path) {
        try {
            player.play(path);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(AudioPlayerTest, PlaysRestartsAndStopsOnASoundServer) {
    if (!fs::exists(PULSEAUDIO) || !fs::exists(PACTL))
        GTEST_SKIP() << "pulseaudio and pactl are not installed";
    PrivateSoundServer server(dir / "pulse");
    ASSERT_TRUE(server.ready());
    auto player = platform::make_audio_player();

    player->play(audition);
    EXPECT_TRUE(player->playing());
    ASSERT_TRUE(eventually([&] { return server.streams().size() == 1; }));
    const std::string first = server.streams()[0];

    // Play again: the one stream is replaced by a new one from the beginning.
    player->play(audition);
    ASSERT_TRUE(eventually([&] { return server.streams().size() == 1 && server.streams()[0] != first; }));
    EXPECT_TRUE(player->playing());

    player->stop();
    EXPECT_FALSE(player->playing());
    EXPECT_TRUE(eventually([&] { return server.streams().empty(); }));
    player->stop();  // stopping twice is harmless

    // A short recording ends by itself.
    const fs::path blip = dir / "blip.wav";
    testing::write_file(blip, recording(0.2));
    player->play(blip);
    EXPECT_TRUE(eventually([&] { return !player->playing() && server.streams().empty(); }));

    // Destroying the player silences it.
    player->play(audition);
    ASSERT_TRUE(eventually([&] { return server.streams().size() == 1; }));
    player.reset();
    EXPECT_TRUE(eventually([&] { return server.streams().empty(); }));
}

TEST_F(AudioPlayerTest, WithoutASoundServerPlayingFailsWithASentence) {
    setenv("PULSE_SERVER", ("unix:" + (dir / "no-server-here").string()).c_str(), 1);
    auto player = platform::make_audio_player();
    const std::string failure = play_failure(*player, audition);
    EXPECT_THAT(failure, StartsWith("The sound output could not be opened: "));
    EXPECT_THAT(failure, ::testing::EndsWith("."));
    EXPECT_FALSE(player->playing());
    EXPECT_NO_THROW(player->stop());
    // Trying again fails the same way rather than hanging on the first attempt.
    EXPECT_EQ(play_failure(*player, audition), failure);
}

TEST_F(AudioPlayerTest, AServerThatNeverAnswersEndsInAMessageNotAHang) {
    // A socket that takes connections into its backlog and never replies.
    const fs::path socket_path = dir / "silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    setenv("PULSE_SERVER", ("unix:" + socket_path.string()).c_str(), 1);

    auto player = platform::make_audio_player();
    const std::string failure = play_failure(*player, audition);
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(player->playing());
    player.reset();
    close(listener);
}

TEST_F(AudioPlayerTest, AnUnreadableFileIsNamed) {
    setenv("PULSE_SERVER", ("unix:" + (dir / "no-server-here").string()).c_str(), 1);
    auto player = platform::make_audio_player();
    const fs::path text = dir / "notes.wav";
    testing::write_file(text, "not audio");
    EXPECT_THAT(play_failure(*player, text), StartsWith("The file notes.wav could not be read: "));
    EXPECT_THAT(play_failure(*player, dir / "gone.wav"), StartsWith("The file gone.wav could not be read: "));
}

}  // namespace
}  // namespace tarnwick
