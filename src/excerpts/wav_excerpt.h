#pragma once

#include <filesystem>

#include "base/wav_format.h"

// The local excerpts an audition uploads and the check of what comes back.
// Window-free; any thread (auditions make their excerpts on the GUI thread).
namespace tarnwick {

inline constexpr double EXCERPT_SECONDS = 180.0;
inline constexpr char BAD_AUDITION_MESSAGE[] =
    "The downloaded sample is not a readable PCM WAV recording. Please make the audition again.";

// Writes the first `seconds` of `source` to `destination` as a PCM WAV file.
// A PCM WAV source (see read_wav_layout) no longer than that is copied byte
// for byte with its modification time; a longer one gets a new file with a
// 16-byte PCM format chunk and the first frames, and no other chunk. A
// compressed recording that the system's audio decoder reads (FLAC, Ogg
// Vorbis or Opus, MP3) is decoded for its first `seconds` into a 16-bit
// (FLAC: its own width) PCM WAV file. The source is never changed; time and
// memory do not depend on the recording's length. Throws AuphonicError with
// NOT_PCM_WAV_MESSAGE for anything else (floating-point or other WAV formats,
// sample widths above 4 bytes, a rate of 0, truncated or foreign files), and
// with a sentence naming the file when it cannot be read or the excerpt
// cannot be written (no half-written excerpt stays behind).
ExcerptResult make_wav_excerpt(const std::filesystem::path& source, const std::filesystem::path& destination,
                               double seconds = EXCERPT_SECONDS);

// Checks that `path` is, by its content, a PCM WAV file with at least one
// readable frame. Throws AuphonicError with BAD_AUDITION_MESSAGE otherwise.
void validate_audition_audio(const std::filesystem::path& path);

}  // namespace tarnwick
