/*
 * Cuts a recording down to a short PCM WAV excerpt and checks that a given file holds a readable
 * frame. make_wav_excerpt reads the source's layout and takes one of three paths: a short PCM file
 * is copied whole, a longer one goes through write_cut, and a file that is not RIFF/WAVE is handed
 * to decode_excerpt. The helpers share the open stream, so each clears its state and seeks before
 * reading. Failures are reported as AuphonicError.
 */
#include "excerpts/wav_excerpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "base/auphonic_error.h"
#include "base/wav_format.h"
#include "platform/decoded_excerpt.h"

namespace tarnwick {

namespace {

constexpr std::size_t COPY_BLOCK = 1 << 20;

[[noreturn]] void cannot_read(const std::filesystem::path& source) {
    throw AuphonicError("The recording " + source.filename().string() +
                        " could not be read to make its audition excerpt.");
}

// Removes the partial file before throwing. An error from the removal is ignored so that the
// failed write is what gets reported.
[[noreturn]] void cannot_write(const std::filesystem::path& destination) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    throw AuphonicError("The audition excerpt " + destination.filename().string() + " could not be written.");
}

// A RIFF/WAVE file that is not PCM stays refused: only other containers are
// handed to the decoder.
bool looks_like_wave(std::istream& in) {
    char start[12] = {};
    // Reading the layout may have left the stream failed, and a failed stream ignores seekg.
    in.clear();
    in.seekg(0);
    in.read(start, sizeof start);
    // Bytes 4 to 7 hold the RIFF size and are not compared. A file shorter than 12 bytes fails the
    // count.
    return in.gcount() == sizeof start && std::memcmp(start, "RIFF", 4) == 0 &&
           std::memcmp(start + 8, "WAVE", 4) == 0;
}

ExcerptResult copy_whole(const std::filesystem::path& source, const std::filesystem::path& destination,
                         double duration) {
    std::error_code error;
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
    if (error) cannot_write(destination);
    // Failing to read or set the time counts as a failed copy, and the destination is removed.
    const auto modified = std::filesystem::last_write_time(source, error);
    if (!error) std::filesystem::last_write_time(destination, modified, error);
    if (error) cannot_write(destination);
    return {destination, duration, true};
}

// Streams the first `frames` frames into a new file behind a plain PCM header.
void write_cut(std::istream& in, const WavLayout& layout, std::uint64_t frames,
               const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) cannot_write(destination);
    const std::string header =
        pcm_wav_header(layout.channels, layout.sample_width, layout.sample_rate, frames);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    in.clear();
    in.seekg(static_cast<std::streamoff>(layout.data_offset));
    std::vector<char> block(COPY_BLOCK);
    // In bytes: 7,938,000 frames of 4 bytes make 31,752,000, which takes 30 full blocks and a last
    // one of 294,720.
    std::uint64_t left = frames * layout.frame_size();
    while (left > 0 && out) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        // A short read means the source ended before its layout said it would. The output is
        // closed before the removal because Windows refuses to delete a file held open this way.
        if (!in.read(block.data(), static_cast<std::streamsize>(length))) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
            cannot_read(source);
        }
        out.write(block.data(), static_cast<std::streamsize>(length));
        left -= length;
    }
    // Closing flushes the last buffered bytes, so a full disk may show only now. The test
    // afterwards also catches a write that ended the loop early.
    out.close();
    if (!out) cannot_write(destination);
}

}  // namespace

ExcerptResult make_wav_excerpt(const std::filesystem::path& source, const std::filesystem::path& destination,
                               double seconds) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(source, error);
    std::ifstream in(source, std::ios::binary);
    if (error || !in) cannot_read(source);

    const std::optional<WavLayout> layout = read_wav_layout(in, size);
    if (!layout) {
        if (!looks_like_wave(in)) {
            in.close();
            if (auto decoded = decode_excerpt(source, destination, seconds)) return *decoded;
        }
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    }
    // Only these can be written as an excerpt; refusing them even when short
    // keeps the answer independent of the recording's length.
    if (layout->sample_width > 4 || layout->sample_rate == 0) throw AuphonicError(NOT_PCM_WAV_MESSAGE);

    const std::uint64_t frames = layout->frame_count;
    // At 44,100 Hz and 180 seconds the limit is 7,938,000 frames. A ten-minute recording of
    // 26,460,000 frames is cut to that; a one-minute one of 2,646,000 keeps them all and is
    // copied.
    const auto limit = static_cast<std::uint64_t>(std::floor(double(layout->sample_rate) * seconds));
    const std::uint64_t take = std::min(frames, limit);
    // A recording without frames also lands here and is copied with a duration of 0. The rate was
    // checked above, so the division is never by zero.
    if (take == frames) {
        in.close();
        return copy_whole(source, destination, double(frames) / layout->sample_rate);
    }
    // A data chunk at the very limit of RIFF leaves no room for the new header.
    if (take * layout->frame_size() > std::numeric_limits<std::uint32_t>::max() - PCM_HEADER_SIZE) {
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    }
    write_cut(in, *layout, take, source, destination);
    return {destination, double(take) / layout->sample_rate, false};
}

void validate_audition_audio(const std::filesystem::path& path) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) throw AuphonicError(BAD_AUDITION_MESSAGE);
    const std::optional<WavLayout> layout = read_wav_layout(in, size);
    if (!layout || layout->frame_count == 0) throw AuphonicError(BAD_AUDITION_MESSAGE);
    std::vector<char> frame(layout->frame_size());
    in.clear();
    in.seekg(static_cast<std::streamoff>(layout->data_offset));
    // Reading one frame shows that sound data is really there, not just a header describing it.
    if (!in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
        throw AuphonicError(BAD_AUDITION_MESSAGE);
    }
}

}  // namespace tarnwick
