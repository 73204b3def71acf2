/*
 * Reads the layout of PCM WAV files and writes headers for them. The reader walks the RIFF chunks
 * from the start, keeps what the format chunk says and returns at the first data chunk, so the
 * samples themselves are not loaded. The writer produces the plain PCM form with a single format
 * and a single data chunk. Numbers are put together byte by byte, so the result does not depend on
 * the machine's byte order.
 */
#include "base/wav_format.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tarnwick {

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as it lies in the file.
constexpr std::array<unsigned char, 16> SUBTYPE_PCM = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint32_t le32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint16_t le16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool read_exactly(std::istream& in, unsigned char* into, std::size_t length) {
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(in.gcount()) == length;
}

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

struct Format {
    std::uint16_t channels = 0;
    std::uint16_t sample_width = 0;
    std::uint32_t sample_rate = 0;
};

// The format chunk's body, or nothing when it does not describe PCM.
std::optional<Format> read_format(std::istream& in, std::uint32_t size) {
    // 16 bytes hold the basic PCM fields; a shorter chunk cannot fill them.
    if (size < 16) return std::nullopt;
    std::array<unsigned char, 40> body{};
    // Reads at most the 40 bytes of the extensible form. Anything longer is left unread, which
    // does no harm because the caller seeks to the next chunk by its own position.
    const std::size_t wanted = std::min<std::size_t>(size, body.size());
    if (!read_exactly(in, body.data(), wanted)) return std::nullopt;
    const std::uint16_t tag = le16(&body[0]);
    if (tag == FORMAT_EXTENSIBLE) {
        // cbSize, valid bits and channel mask come before the sub-format.
        if (wanted < 40) return std::nullopt;
        if (std::memcmp(&body[24], SUBTYPE_PCM.data(), SUBTYPE_PCM.size()) != 0) return std::nullopt;
    } else if (tag != FORMAT_PCM) {
        return std::nullopt;
    }
    Format format;
    format.channels = le16(&body[2]);
    format.sample_rate = le32(&body[4]);
    // Bits per sample rounded up to whole bytes: 24 gives 3, 20 also gives 3, and 0 gives 0, which
    // is refused below.
    format.sample_width = static_cast<std::uint16_t>((le16(&body[14]) + 7) / 8);
    if (format.channels == 0 || format.sample_width == 0) return std::nullopt;
    return format;
}

}  // namespace

std::optional<WavLayout> read_wav_layout(std::istream& in, std::uint64_t file_size) {
    // The stream may arrive at its end or in a failed state, so it is cleared and rewound first.
    in.clear();
    in.seekg(0);
    std::array<unsigned char, 12> riff{};
    if (!read_exactly(in, riff.data(), riff.size())) return std::nullopt;
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    std::optional<Format> format;
    std::uint64_t position = 12;
    // Each step moves at least 8 bytes on, so the walk ends within the file.
    while (position + 8 <= file_size) {
        std::array<unsigned char, 8> header{};
        in.seekg(static_cast<std::streamoff>(position));
        if (!read_exactly(in, header.data(), header.size())) return std::nullopt;
        const std::uint32_t size = le32(&header[4]);
        const std::uint64_t body = position + 8;
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            format = read_format(in, size);
            if (!format) return std::nullopt;
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            // A data chunk before any format chunk cannot be read.
            if (!format || body + size > file_size) return std::nullopt;
            WavLayout layout;
            layout.channels = format->channels;
            layout.sample_width = format->sample_width;
            layout.sample_rate = format->sample_rate;
            layout.data_offset = body;
            // Whole frames only: 1001 bytes with a frame size of 4 give 250 frames, and the odd
            // byte is dropped.
            layout.frame_count = size / layout.frame_size();
            return layout;
        }
        // A chunk at 12 with a 5-byte body is followed by one at 12 + 8 + 5 + 1 = 26. The sum is
        // 64 bits wide, so a size near 4 GiB cannot wrap round and send the walk backwards.
        position = body + size + (size & 1);  // chunks are padded to even lengths
    }
    return std::nullopt;
}

std::string pcm_wav_header(std::uint16_t channels, std::uint16_t sample_width, std::uint32_t sample_rate,
                           std::uint64_t frames) {
    // Two channels of 2 bytes at 44100 Hz give a block of 4 and a byte rate of 176400.
    const std::uint64_t block = std::uint64_t{channels} * sample_width;
    const std::uint64_t data = frames * block;
    const std::uint64_t byte_rate = std::uint64_t{sample_rate} * block;
    // The header has 32-bit sizes and a 16-bit block, so larger values throw instead of being cut
    // off by the casts below. The RIFF size counts everything after its own first 8 bytes.
    if (data + PCM_HEADER_SIZE - 8 > std::numeric_limits<std::uint32_t>::max() ||
        byte_rate > std::numeric_limits<std::uint32_t>::max() || block > 0xFFFF) {
        throw std::length_error("WAV data too long");
    }
    std::string header = "RIFF";
    put32(header, static_cast<std::uint32_t>(data + PCM_HEADER_SIZE - 8));
    header += "WAVEfmt ";
    // Length of the format body: the six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(header, 16);
    put16(header, FORMAT_PCM);
    put16(header, channels);
    put32(header, sample_rate);
    put32(header, static_cast<std::uint32_t>(byte_rate));
    put16(header, static_cast<std::uint16_t>(block));
    put16(header, static_cast<std::uint16_t>(sample_width * 8));
    header += "data";
    // Ends the header after 44 bytes, which PCM_HEADER_SIZE must match for the RIFF size to be
    // right. The caller's samples follow directly.
    put32(header, static_cast<std::uint32_t>(data));
    return header;
}

}  // namespace tarnwick
