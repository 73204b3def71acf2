// Playback through the Windows multimedia PlaySound, which plays one sound per
// process in the background and stops it when asked. PlaySound cannot say
// whether a sound still plays, so the player counts the recording's length
// from its header.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <mmsystem.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "base/wav_format.h"
#include "platform/audio_player.h"

namespace tarnwick::platform {
namespace {

using Clock = std::chrono::steady_clock;

class PlaySoundPlayer : public AudioPlayer {
public:
    ~PlaySoundPlayer() override {
        if (playing()) PlaySoundW(nullptr, nullptr, 0);
    }

    void play(const std::filesystem::path& path) override {
        stop();
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        std::ifstream in(path, std::ios::binary);
        std::optional<WavLayout> layout;
        if (!error && in) layout = read_wav_layout(in, size);
        if (!layout || layout->sample_rate == 0)
            throw std::runtime_error("The recording could not be read as a PCM WAV file.");
        const std::wstring name = path.wstring();
        // NODEFAULT: a failure is reported here, not covered by the system beep.
        if (!PlaySoundW(name.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
            throw std::runtime_error(
                "Windows could not play the recording. Check that a sound device is "
                "connected and turned on.");
        const auto length =
            std::chrono::duration<double>(static_cast<double>(layout->frame_count) / layout->sample_rate);
        ends_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(length);
    }

    void stop() override {
        if (!ends_) return;
        ends_.reset();
        if (!PlaySoundW(nullptr, nullptr, 0))
            throw std::runtime_error("Windows could not stop the recording.");
    }

    bool playing() const override { return ends_ && Clock::now() < *ends_; }

private:
    std::optional<Clock::time_point> ends_;
};

}  // namespace

std::unique_ptr<AudioPlayer> make_audio_player() {
    return std::make_unique<PlaySoundPlayer>();
}

}  // namespace tarnwick::platform
