#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Hand-built RIFF/WAVE files for tests: every field and chunk can be set, so
// that odd and broken files are as easy to make as ordinary ones.
namespace tarnwick::testing {

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    put_le(out, body.size(), 4);
    out += body;
    if (body.size() % 2) out.push_back('\0');
    return out;
}

struct WavSpec {
    std::uint16_t tag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    std::uint16_t channels = 1;
    std::uint32_t rate = 1000;
    std::uint16_t bits = 16;
    std::uint16_t valid_bits = 0;  // extensible only; 0: bits
    bool float_subformat = false;  // extensible only
    std::uint64_t frames = 100;
    std::vector<std::pair<std::string, std::string>> before_format;  // extra chunks (id, body)
    std::vector<std::pair<std::string, std::string>> between;        // after fmt, before data
    std::vector<std::pair<std::string, std::string>> after_data;
    bool data_before_format = false;
    std::uint32_t extra_data_bytes = 0;     // a partial frame at the end of the data
    std::int64_t declared_data_change = 0;  // added to the data chunk's stated size only

    std::uint16_t width() const { return static_cast<std::uint16_t>((bits + 7) / 8); }
    std::uint32_t frame_size() const { return std::uint32_t{channels} * width(); }
};

// Sample bytes that differ from frame to frame, so a wrong offset shows.
inline std::string sample_data(std::uint64_t length) {
    std::string data(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

inline std::string format_body(const WavSpec& spec) {
    std::string body;
    put_le(body, spec.tag, 2);
    put_le(body, spec.channels, 2);
    put_le(body, spec.rate, 4);
    put_le(body, std::uint64_t{spec.rate} * spec.frame_size(), 4);
    put_le(body, spec.frame_size(), 2);
    put_le(body, spec.bits, 2);
    if (spec.tag == 0xFFFE) {
        put_le(body, 22, 2);
        put_le(body, spec.valid_bits ? spec.valid_bits : spec.bits, 2);
        put_le(body, spec.channels == 2 ? 3 : 4, 4);
        put_le(body, spec.float_subformat ? 3 : 1, 4);
        body += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    }
    return body;
}

// The data chunk's content of `spec`.
inline std::string wav_samples(const WavSpec& spec) {
    return sample_data(spec.frames * spec.frame_size() + spec.extra_data_bytes);
}

inline std::string wav_file(const WavSpec& spec) {
    const std::string samples = wav_samples(spec);
    std::string data = "data";
    put_le(data,
           static_cast<std::uint64_t>(static_cast<std::int64_t>(samples.size()) + spec.declared_data_change),
           4);
    data += samples;
    if (samples.size() % 2) data.push_back('\0');
    std::string body = "WAVE";
    for (const auto& [id, content] : spec.before_format) body += chunk(id, content);
    const std::string format = chunk("fmt ", format_body(spec));
    if (spec.data_before_format) body += data;
    body += format;
    for (const auto& [id, content] : spec.between) body += chunk(id, content);
    if (!spec.data_before_format) body += data;
    for (const auto& [id, content] : spec.after_data) body += chunk(id, content);
    std::string file = "RIFF";
    put_le(file, body.size(), 4);
    return file + body;
}

// The header a plain PCM excerpt of `frames` frames shaped like `spec` has.
inline std::string expected_pcm_header(const WavSpec& spec, std::uint64_t frames) {
    const std::uint64_t data = frames * spec.frame_size();
    std::string header = "RIFF";
    put_le(header, data + 36, 4);
    header += "WAVEfmt ";
    put_le(header, 16, 4);
    put_le(header, 1, 2);
    put_le(header, spec.channels, 2);
    put_le(header, spec.rate, 4);
    put_le(header, std::uint64_t{spec.rate} * spec.frame_size(), 4);
    put_le(header, spec.frame_size(), 2);
    put_le(header, spec.width() * 8u, 2);
    header += "data";
    put_le(header, data, 4);
    return header;
}

}  // namespace tarnwick::testing
