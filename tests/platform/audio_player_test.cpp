// The system's audio player against a private PulseAudio server with a null
// sink (no sound card needed), against no sound server at all, and against a
// server that never answers.
#include "platform/audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/files.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using ::testing::HasSubstr;
using testing::PACTL;
using testing::PrivateSoundServer;
using testing::PULSEAUDIO;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// A WAV recording of `seconds` of quiet 16-bit stereo at 8 kHz.
std::string recording(double seconds) {
    testing::WavSpec spec;
    spec.channels = 2;
    spec.rate = 8000;
    spec.frames = static_cast<std::uint64_t>(8000 * seconds);
    return testing::wav_file(spec);
}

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
