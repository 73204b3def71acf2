// Playback through PulseAudio's simple API, which PipeWire serves as well.
// Each play() gets a thread of its own that reads the file with libsndfile and
// writes it to a stream with a short buffer, so that a stop is heard at once.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_player.h"

namespace tarnwick::platform {

namespace {

using namespace std::chrono_literals;

// How long play() waits for the sound server to take the stream, and stop()
// for a playback thread to let go of it.
constexpr auto OPEN_WAIT = 5s;
constexpr auto STOP_WAIT = 2s;
constexpr pa_usec_t BUFFER_USEC = 200'000;
constexpr sf_count_t BLOCK_FRAMES = 2048;

// What one playback thread shares with the player. The thread keeps it alive
// after the player has given up on it.
struct Playback {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    bool opened = false;
    bool finished = false;
    std::optional<std::string> error;
};

void run(const std::shared_ptr<Playback>& playback, SNDFILE* file, SF_INFO info) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(info.samplerate);
    spec.channels = static_cast<std::uint8_t>(info.channels);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(BUFFER_USEC, &spec));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Tarnwick", PA_STREAM_PLAYBACK, nullptr, "Audition", &spec,
                                      nullptr, &buffer, &error);
    {
        std::lock_guard lock(playback->mutex);
        playback->opened = stream != nullptr;
        if (!stream) {
            playback->error =
                std::string("The sound output could not be opened: ") + pa_strerror(error) + ".";
            playback->finished = true;
        }
    }
    playback->changed.notify_all();
    if (stream) {
        std::vector<float> block(static_cast<std::size_t>(BLOCK_FRAMES) * info.channels);
        bool ended = false;
        while (!playback->stop) {
            const sf_count_t frames = sf_readf_float(file, block.data(), BLOCK_FRAMES);
            if (frames <= 0) {
                ended = true;
                break;
            }
            const std::size_t bytes = static_cast<std::size_t>(frames) * info.channels * sizeof(float);
            if (pa_simple_write(stream, block.data(), bytes, &error) < 0) break;  // the server went away
        }
        if (ended && !playback->stop) {
            pa_simple_drain(stream, &error);
        } else {
            pa_simple_flush(stream, &error);  // drop what is buffered, so the sound stops now
        }
        pa_simple_free(stream);
    }
    sf_close(file);
    {
        std::lock_guard lock(playback->mutex);
        playback->finished = true;
    }
    playback->changed.notify_all();
}

class PulsePlayer : public AudioPlayer {
public:
    ~PulsePlayer() override { finish_current(); }

    void play(const std::filesystem::path& path) override {
        finish_current();
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            throw std::runtime_error("The file " + path.filename().string() +
                                     " could not be read: " + sf_strerror(nullptr) + ".");
        }
        if (info.channels <= 0 || info.channels > int{PA_CHANNELS_MAX} || info.samplerate <= 0 ||
            static_cast<std::uint32_t>(info.samplerate) > PA_RATE_MAX) {
            sf_close(file);
            throw std::runtime_error(
                "The file " + path.filename().string() +
                " has a channel count or sample rate that the sound output cannot play.");
        }
        auto playback = std::make_shared<Playback>();
        thread_ = std::thread(run, playback, file, info);
        current_ = playback;
        std::unique_lock lock(playback->mutex);
        const bool answered = playback->changed.wait_for(
            lock, OPEN_WAIT, [&] { return playback->opened || playback->finished; });
        if (answered && playback->opened) return;
        const std::string message =
            answered && playback->error ? *playback->error : "The sound output did not answer.";
        lock.unlock();
        finish_current();
        throw std::runtime_error(message);
    }

    void stop() override {
        if (!finish_current()) throw std::runtime_error("The sound output did not stop in time.");
    }

    bool playing() const override {
        if (!current_) return false;
        std::lock_guard lock(current_->mutex);
        return current_->opened && !current_->finished;
    }

private:
    // Asks the current playback to stop and waits for it a moment; a thread
    // stuck in the sound server is left to end on its own. True when it ended.
    bool finish_current() {
        if (!current_) return true;
        current_->stop = true;
        bool ended = false;
        {
            std::unique_lock lock(current_->mutex);
            ended = current_->changed.wait_for(lock, STOP_WAIT, [this] { return current_->finished; });
        }
        if (ended) {
            thread_.join();
        } else {
            thread_.detach();
        }
        current_.reset();
        return ended;
    }

    std::shared_ptr<Playback> current_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioPlayer> make_audio_player() {
    return std::make_unique<PulsePlayer>();
}

}  // namespace tarnwick::platform
