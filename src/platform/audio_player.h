#pragma once

#include <filesystem>
#include <memory>

namespace tarnwick::platform {

// Plays one WAV recording at a time in the background through the system's
// sound output. Owned by whoever plays; destroying it stops the sound. One
// thread at a time (the GUI thread in the program).
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Stops what plays, then plays `path` from its beginning and returns once
    // the sound has started. Throws std::runtime_error, whose message is a
    // whole sentence, when the file cannot be read or no sound output takes
    // it (no sound server or device); waits for the sound output a few
    // seconds at most.
    virtual void play(const std::filesystem::path& path) = 0;

    // Stops the sound at once; nothing when nothing plays. Throws
    // std::runtime_error with a whole sentence when the sound cannot be
    // stopped.
    virtual void stop() = 0;

    // True while a recording started by play() is still sounding.
    virtual bool playing() const = 0;
};

// The system's player.
std::unique_ptr<AudioPlayer> make_audio_player();

}  // namespace tarnwick::platform
