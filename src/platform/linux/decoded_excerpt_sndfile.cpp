/*
 * Decodes the start of a FLAC, Ogg or MPEG file into a PCM WAV excerpt. Samples pass through in
 * blocks as 32-bit integers and are cut to the output width, after a provisional header that is
 * rewritten once the real length is known. Other sources give nullopt before the destination is
 * touched; later failures throw, and those met while writing or decoding remove the partial file
 * first.
 */
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "base/auphonic_error.h"
#include "base/wav_format.h"
#include "platform/decoded_excerpt.h"

namespace tarnwick {

namespace {

constexpr sf_count_t BLOCK_FRAMES = 4096;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

bool is_compressed(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

// Lossless sources keep their width; lossy ones become 16-bit.
std::uint16_t output_width(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 1;
        case SF_FORMAT_PCM_24:
            return 3;
        default:
            return 2;
    }
}

// Appends `count` left-justified 32-bit samples at `width` bytes each.
void append_samples(std::string& out, const int* samples, std::size_t count, std::uint16_t width) {
    // count is in single samples, not frames, so the caller multiplies by the channels.
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint32_t>(samples[i]);
        if (width == 1) {
            // Flipping the top bit moves the signed range to the unsigned one: silence, 0, becomes
            // 0x80.
            out.push_back(static_cast<char>((value >> 24) ^ 0x80));  // 8-bit WAV samples are unsigned
            continue;
        }
        // Keeps the highest bytes, lowest of them first as WAV requires. At width 2 the sample
        // 0x12345678 is written as 0x34, 0x12.
        for (int byte = 4 - width; byte < 4; ++byte) out.push_back(static_cast<char>(value >> (8 * byte)));
    }
}

[[noreturn]] void write_failed(const std::filesystem::path& destination) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    throw AuphonicError("The audition excerpt " + destination.filename().string() + " could not be written.");
}

}  // namespace

std::optional<ExcerptResult> decode_excerpt(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double seconds) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(source.c_str(), SFM_READ, &info));
    if (!file || !is_compressed(info.format)) return std::nullopt;
    if (info.channels <= 0 || info.channels > 0xFF || info.samplerate <= 0) {
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    }
    const auto channels = static_cast<std::uint16_t>(info.channels);
    const auto rate = static_cast<std::uint32_t>(info.samplerate);
    const std::uint16_t width = output_width(info.format);
    // In frames, rounded down: 2.5 seconds at 44100 Hz is 110250.
    const auto take = static_cast<sf_count_t>(std::floor(double(rate) * seconds));
    // The excerpt must fit one RIFF file.
    if (double(take) * channels * width > double(UINT32_MAX - PCM_HEADER_SIZE)) {
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    }

    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) write_failed(destination);
    out << pcm_wav_header(channels, width, rate, 0);  // sizes are set once the length is known
    std::vector<int> block(static_cast<std::size_t>(BLOCK_FRAMES) * channels);
    std::string bytes;
    sf_count_t done = 0;
    while (done < take) {
        // The last block is shortened to the rest: a take of 10000 frames is read as 4096, 4096
        // and 1808.
        const sf_count_t got = sf_readf_int(file.get(), block.data(), std::min(BLOCK_FRAMES, take - done));
        if (got <= 0) break;
        bytes.clear();
        append_samples(bytes, block.data(), static_cast<std::size_t>(got) * channels, width);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) write_failed(destination);
        done += got;
    }
    // A read of zero frames ends the loop for end of file and for a decoding error alike; sf_error
    // tells them apart.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR || done == 0) {
        out.close();
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    }
    // The whole recording is in the excerpt when nothing follows what was taken.
    const bool whole = done < take || sf_readf_int(file.get(), block.data(), 1) == 0;
    // Built from done, not take, since a short source ends early. It replaces the provisional
    // header at the start of the file.
    const std::string header = pcm_wav_header(channels, width, rate, static_cast<std::uint64_t>(done));
    out.seekp(0);
    if (!out.write(header.data(), static_cast<std::streamsize>(header.size())) || !out.flush()) {
        write_failed(destination);
    }
    // Closing can still fail on the last write, so the stream is tested once more afterwards.
    out.close();
    if (!out) write_failed(destination);
    return ExcerptResult{destination, double(done) / rate, whole};
}

}  // namespace tarnwick
