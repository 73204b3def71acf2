#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

// The RIFF/WAVE PCM files auditions accept and write. Window-free; any thread.
namespace tarnwick {

inline constexpr char NOT_PCM_WAV_MESSAGE[] =
    "Audition mode currently requires an uncompressed PCM WAV input file.";

// A PCM WAV excerpt written from the start of a recording.
struct ExcerptResult {
    std::filesystem::path path;
    double duration = 0;       // seconds of audio in the excerpt
    bool whole_input = false;  // the excerpt holds the complete recording
};

// Where the samples of an accepted PCM WAV file lie and how they are shaped.
struct WavLayout {
    std::uint16_t channels = 0;
    std::uint16_t sample_width = 0;  // bytes per sample: bits per sample rounded up
    std::uint32_t sample_rate = 0;
    std::uint64_t data_offset = 0;  // of the first sample byte
    std::uint64_t frame_count = 0;  // whole frames in the data chunk

    std::uint32_t frame_size() const { return std::uint32_t{channels} * sample_width; }
};

// Reads the chunk headers of `in` (a file of `file_size` bytes) and gives the
// layout of its samples, or nothing when it is not a RIFF/WAVE file whose
// format chunk comes before its data chunk and gives PCM (tag 1, or the
// extensible tag with the PCM sub-format) with at least one channel and a
// sample width of at least one byte, or when its data chunk runs past the end
// of the file. Reads only chunk headers and the format chunk, so its cost does
// not depend on the length of the recording. Never throws for bad content.
std::optional<WavLayout> read_wav_layout(std::istream& in, std::uint64_t file_size);

// The 44-byte header of a PCM WAV file holding `frames` frames: RIFF/WAVE, a
// 16-byte format chunk with the PCM tag and the data chunk's header. Widths
// of 1 to 4 bytes and a rate above 0 only (the caller checks). Throws
// std::length_error when the data would not fit a RIFF file.
std::string pcm_wav_header(std::uint16_t channels, std::uint16_t sample_width, std::uint32_t sample_rate,
                           std::uint64_t frames);

// Offset of the RIFF and data chunk size fields in a pcm_wav_header, for
// writers that learn the length only at the end.
inline constexpr std::uint64_t RIFF_SIZE_OFFSET = 4;
inline constexpr std::uint64_t DATA_SIZE_OFFSET = 40;
inline constexpr std::uint64_t PCM_HEADER_SIZE = 44;

}  // namespace tarnwick
