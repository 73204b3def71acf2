// Audition excerpts: which files are accepted, the exact bytes of a cut
// excerpt, whole copies of short recordings, decoded compressed recordings,
// the check of a processed sample, and a bounded fuzz run over the reader.
#include "excerpts/wav_excerpt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "base/auphonic_error.h"
#include "base/wav_format.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using testing::chunk;
using testing::read_file;
using testing::WavSpec;
using testing::write_file;
namespace fs = std::filesystem;

// The message make_wav_excerpt fails with, or "" when it succeeds.
template <class Call>
std::string failure_of(Call call) {
    try {
        call();
    } catch (const AuphonicError& error) {
        return error.what();
    }
    return "";
}

class WavExcerptTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path source = dir / "source.wav";
    fs::path excerpt = dir / "excerpt.wav";
};

struct ShapeCase {
    std::string label;
    WavSpec spec;
};

// Files of every accepted shape; rate 1000, so an excerpt of 1.5 seconds
// holds 1500 frames.
std::vector<ShapeCase> accepted_shapes() {
    auto with = [](auto change) {
        WavSpec spec;
        change(spec);
        return spec;
    };
    return {
        {"8-bit mono", with([](WavSpec& s) { s.bits = 8; })},
        {"16-bit stereo", with([](WavSpec& s) { s.channels = 2; })},
        {"24-bit stereo", with([](WavSpec& s) { s.bits = 24, s.channels = 2; })},
        {"32-bit mono", with([](WavSpec& s) { s.bits = 32; })},
        {"12-bit rounds up to two bytes", with([](WavSpec& s) { s.bits = 12; })},
        {"extensible 24-bit stereo",
         with([](WavSpec& s) { s.tag = 0xFFFE, s.bits = 24, s.valid_bits = 20, s.channels = 2; })},
        {"extensible 16-bit six channels", with([](WavSpec& s) { s.tag = 0xFFFE, s.channels = 6; })},
        {"chunks before format and between", with([](WavSpec& s) {
             s.before_format = {{"JUNK", std::string(27, 'j')}, {"LIST", "INFOtest"}};
             s.between = {{"fact", "\x10\x00\x00\x00"}, {"bext", std::string(3, 'b')}};
         })},
        {"chunks after data and a partial last frame", with([](WavSpec& s) {
             s.channels = 2, s.bits = 24, s.extra_data_bytes = 5;
             s.after_data = {{"LIST", "INFOafter"}, {"id3 ", std::string(11, 'i')}};
         })},
    };
}

TEST_F(WavExcerptTest, LongRecordingsGetAPlainPcmHeaderAndTheirFirstFrames) {
    for (ShapeCase shape : accepted_shapes()) {
        SCOPED_TRACE(shape.label);
        shape.spec.frames = 4000;
        const std::string original = testing::wav_file(shape.spec);
        write_file(source, original);

        const ExcerptResult result = make_wav_excerpt(source, excerpt, 1.5);
        EXPECT_EQ(result.path, excerpt);
        EXPECT_DOUBLE_EQ(result.duration, 1.5);
        EXPECT_FALSE(result.whole_input);
        const std::string written = read_file(excerpt);
        const std::string header = testing::expected_pcm_header(shape.spec, 1500);
        ASSERT_EQ(written.size(), header.size() + 1500 * shape.spec.frame_size());
        EXPECT_EQ(written.substr(0, 44), header);
        EXPECT_EQ(written.substr(44),
                  testing::wav_samples(shape.spec).substr(0, 1500 * shape.spec.frame_size()));
        EXPECT_EQ(read_file(source), original) << "the source is never changed";
        fs::remove(excerpt);
    }
}

TEST_F(WavExcerptTest, TheHeaderOfAKnownExcerptIsExact) {
    WavSpec spec;
    spec.channels = 2;
    spec.rate = 44100;
    spec.frames = 44100 * 181;
    write_file(source, testing::wav_file(spec));
    const ExcerptResult result = make_wav_excerpt(source, excerpt);
    EXPECT_DOUBLE_EQ(result.duration, 180.0);
    const std::string expected(
        "RIFF\x64\x7F\xE4\x01WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00"
        "\x04\x00\x10\x00"
        "data\x40\x7F\xE4\x01",
        44);
    EXPECT_EQ(read_file(excerpt).substr(0, 44), expected);
    EXPECT_EQ(fs::file_size(excerpt), 44u + 44100u * 180 * 4);
}

TEST_F(WavExcerptTest, ShortRecordingsAreCopiedWholeWithTheirTime) {
    for (ShapeCase shape : accepted_shapes()) {
        for (std::uint64_t frames : {1000u, 1500u}) {
            SCOPED_TRACE(shape.label + ", " + std::to_string(frames) + " frames");
            shape.spec.frames = frames;
            const std::string original = testing::wav_file(shape.spec);
            write_file(source, original);
            const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(30);
            fs::last_write_time(source, old_time);

            const ExcerptResult result = make_wav_excerpt(source, excerpt, 1.5);
            EXPECT_DOUBLE_EQ(result.duration, frames / 1000.0);
            EXPECT_TRUE(result.whole_input);
            EXPECT_EQ(read_file(excerpt), original) << "byte for byte, other chunks included";
            EXPECT_EQ(fs::last_write_time(excerpt), old_time);
            fs::remove(excerpt);
        }
    }
}

TEST_F(WavExcerptTest, DurationsFollowTheRateAndTheDefaultLength) {
    struct Case {
        std::uint32_t rate;
        std::uint64_t frames;
        double duration;
        bool whole;
    };
    const Case cases[] = {
        {8000, 8000 * 150, 150.0, true},   // 2.5 minutes, copied whole
        {8000, 8000 * 600, 180.0, false},  // ten minutes, cut
        {8000, 8000 * 180 + 1, 180.0, false},
        {11025, 11025 * 180, 180.0, true},
        {1000, 0, 0.0, true},  // an empty recording is still a recording
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
        WavSpec spec;
        spec.rate = c.rate;
        spec.frames = c.frames;
        write_file(source, testing::wav_file(spec));
        const ExcerptResult result = make_wav_excerpt(source, excerpt);
        EXPECT_DOUBLE_EQ(result.duration, c.duration);
        EXPECT_EQ(result.whole_input, c.whole);
        fs::remove(excerpt);
    }
}

TEST_F(WavExcerptTest, FilesThatAreNotPcmWavAreRefusedBeforeAnythingIsWritten) {
    auto with = [](auto change) {
        WavSpec spec;
        spec.frames = 4000;
        change(spec);
        return testing::wav_file(spec);
    };
    std::string riff_only = with([](WavSpec&) {});
    riff_only.resize(12);
    std::string short_format = "RIFF\x00\x00\x00\x00WAVE" +
                               chunk("fmt ", std::string("\x01\x00\x01\x00", 4)) +
                               chunk("data", std::string(100, 'x'));
    const std::pair<std::string, std::string> cases[] = {
        {"floating point", with([](WavSpec& s) { s.tag = 3, s.bits = 32; })},
        {"extensible floating point",
         with([](WavSpec& s) { s.tag = 0xFFFE, s.bits = 32, s.float_subformat = true; })},
        {"A-law", with([](WavSpec& s) { s.tag = 6, s.bits = 8; })},
        {"no data chunk", with([](WavSpec& s) { s.data_before_format = false, s.frames = 0; }).substr(0, 36)},
        {"data before format", with([](WavSpec& s) { s.data_before_format = true; })},
        {"truncated data", with([](WavSpec& s) { s.declared_data_change = 2; })},
        {"sample width above 4 bytes", with([](WavSpec& s) { s.bits = 40; })},
        {"sample width above 4 bytes, short", with([](WavSpec& s) { s.bits = 40, s.frames = 10; })},
        {"rate 0", with([](WavSpec& s) { s.rate = 0; })},
        {"no channels", with([](WavSpec& s) { s.channels = 0; })},
        {"zero bits", with([](WavSpec& s) { s.bits = 0; })},
        {"big-endian RIFX", "RIFX" + with([](WavSpec&) {}).substr(4)},
        {"format chunk too short", short_format},
        {"only the RIFF header", riff_only},
        {"text renamed .wav", "This is a shopping list, not a recording.\n"},
        {"empty file", ""},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        write_file(source, content);
        EXPECT_EQ(failure_of([&] { make_wav_excerpt(source, excerpt); }), NOT_PCM_WAV_MESSAGE);
        EXPECT_FALSE(fs::exists(excerpt));
        EXPECT_EQ(read_file(source), content);
    }
}

TEST_F(WavExcerptTest, FileSystemFailuresNameTheFile) {
    EXPECT_EQ(failure_of([&] { make_wav_excerpt(dir / "gone.wav", excerpt); }),
              "The recording gone.wav could not be read to make its audition excerpt.");
    WavSpec spec;
    spec.frames = 4000;
    write_file(source, testing::wav_file(spec));
    EXPECT_EQ(failure_of([&] { make_wav_excerpt(source, dir / "missing" / "cut.wav", 1.5); }),
              "The audition excerpt cut.wav could not be written.");
}

TEST_F(WavExcerptTest, ASixHourRecordingIsCutByReadingOnlyItsBeginning) {
    // A sparse file: 6 hours are announced and present, but only the first
    // minutes hold written bytes.
    WavSpec spec;
    spec.rate = 44100;
    spec.frames = 1000;
    std::string head = testing::wav_file(spec);
    const std::uint64_t frames = 44100ull * 6 * 3600;
    const std::uint64_t data = frames * 2;
    head.replace(4, 4,
                 std::string{char(data + 36), char((data + 36) >> 8), char((data + 36) >> 16),
                             char((data + 36) >> 24)});
    head.replace(40, 4, std::string{char(data), char(data >> 8), char(data >> 16), char(data >> 24)});
    write_file(source, head);
    fs::resize_file(source, 44 + data);

    const ExcerptResult result = make_wav_excerpt(source, excerpt);
    EXPECT_DOUBLE_EQ(result.duration, 180.0);
    EXPECT_FALSE(result.whole_input);
    EXPECT_EQ(fs::file_size(excerpt), 44u + 44100u * 180 * 2);
    const std::string written = read_file(excerpt);
    EXPECT_EQ(written.substr(44, 2000), testing::wav_samples(spec));
    EXPECT_EQ(written.substr(44 + 2000, 16), std::string(16, '\0'));
}

// Writes `seconds` of a stereo tone through the system's encoder.
void encode(const fs::path& path, int format, int rate, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<short> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[2 * i] = samples[2 * i + 1] = static_cast<short>(8000 * std::sin(i * 0.05));
    }
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

std::optional<WavLayout> layout_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return read_wav_layout(in, fs::file_size(path));
}

TEST_F(WavExcerptTest, CompressedRecordingsAreDecodedIntoPcmExcerpts) {
    struct Case {
        std::string label;
        std::string name;
        int format;
        int rate;
        std::uint16_t width;
        double tolerance;  // lossy decoders may add or drop a little at the ends
    };
    const Case cases[] = {
        {"FLAC 16-bit", "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 2, 0.0},
        {"FLAC 24-bit", "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 8000, 3, 0.0},
        {"Ogg Vorbis", "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 0.1},
        {"Ogg Opus", "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 0.1},
        {"MP3", "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2, 0.15},
        {"MP3 named .wav", "tone.wav", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path compressed = dir / c.name;
        encode(compressed, c.format, c.rate, 3.0);
        const std::string original = read_file(compressed);

        const ExcerptResult cut = make_wav_excerpt(compressed, excerpt, 1.0);
        EXPECT_DOUBLE_EQ(cut.duration, 1.0);
        EXPECT_FALSE(cut.whole_input);
        auto layout = layout_of(excerpt);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->channels, 2);
        EXPECT_EQ(layout->sample_width, c.width);
        EXPECT_EQ(layout->sample_rate, std::uint32_t(c.rate));
        EXPECT_EQ(layout->frame_count, std::uint64_t(c.rate));
        WavSpec shape;
        shape.channels = 2;
        shape.rate = std::uint32_t(c.rate);
        shape.bits = std::uint16_t(c.width * 8);
        EXPECT_EQ(read_file(excerpt).substr(0, 44),
                  testing::expected_pcm_header(shape, std::uint64_t(c.rate)));
        EXPECT_NO_THROW(validate_audition_audio(excerpt));
        fs::remove(excerpt);

        const ExcerptResult whole = make_wav_excerpt(compressed, excerpt, 10.0);
        EXPECT_TRUE(whole.whole_input);
        EXPECT_NEAR(whole.duration, 3.0, c.tolerance);
        layout = layout_of(excerpt);
        ASSERT_TRUE(layout);
        EXPECT_DOUBLE_EQ(double(layout->frame_count) / c.rate, whole.duration);
        EXPECT_EQ(read_file(compressed), original);
        fs::remove(excerpt);
    }
}

TEST_F(WavExcerptTest, ADamagedCompressedRecordingFailsInTheSameWords) {
    encode(dir / "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 3.0);
    std::string flac = read_file(dir / "tone.flac");
    // The stream information stays; the audio frames become noise.
    for (std::size_t i = 200; i < flac.size(); ++i) flac[i] = static_cast<char>(i * 31);
    write_file(source, flac);
    EXPECT_EQ(failure_of([&] { make_wav_excerpt(source, excerpt); }), NOT_PCM_WAV_MESSAGE);
    EXPECT_FALSE(fs::exists(excerpt));
}

TEST_F(WavExcerptTest, AProcessedSampleMustBePcmWithAReadableFrame) {
    WavSpec good;
    good.frames = 1;
    auto with = [](auto change) {
        WavSpec spec;
        change(spec);
        return testing::wav_file(spec);
    };
    const std::pair<std::string, std::string> cases[] = {
        {"one frame", testing::wav_file(good)},
        {"extensible", with([](WavSpec& s) { s.tag = 0xFFFE, s.bits = 24; })},
        {"no frames", with([](WavSpec& s) { s.frames = 0; })},
        {"half a frame", with([](WavSpec& s) { s.frames = 0, s.channels = 2, s.extra_data_bytes = 3; })},
        {"floating point", with([](WavSpec& s) { s.tag = 3, s.bits = 32; })},
        {"truncated", with([](WavSpec& s) { s.declared_data_change = 4; })},
        {"an MP3 page", "ID3\x03\x00\x00\x00\x00\x00\x00 not audio at all"},
        {"HTML error page", "<html><body>Not found</body></html>"},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        const fs::path sample = dir / "audition-output.mp3";  // the name does not matter
        write_file(sample, content);
        const bool fine = label == "one frame" || label == "extensible";
        EXPECT_EQ(failure_of([&] { validate_audition_audio(sample); }), fine ? "" : BAD_AUDITION_MESSAGE);
    }
    EXPECT_EQ(failure_of([&] { validate_audition_audio(dir / "none.wav"); }), BAD_AUDITION_MESSAGE);
}

// Random damage to valid files never crashes the reader; whatever is accepted
// makes a readable excerpt, whatever is refused is refused with the message.
TEST_F(WavExcerptTest, DamagedFilesAreRefusedOrReadSafely) {
    std::mt19937 random(20261216);
    std::vector<std::string> seeds;
    for (ShapeCase shape : accepted_shapes()) {
        shape.spec.frames = 300;
        seeds.push_back(testing::wav_file(shape.spec));
    }
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string content = seeds[random() % seeds.size()];
        const int damage = 1 + int(random() % 6);
        for (int i = 0; i < damage; ++i) {
            switch (random() % 4) {
                case 0:  // one byte anywhere in the headers
                    content[random() % std::min<std::size_t>(content.size(), 120)] = char(random());
                    break;
                case 1:  // one byte anywhere
                    content[random() % content.size()] = char(random());
                    break;
                case 2:  // cut short
                    content.resize(random() % content.size() + 1);
                    break;
                default:  // a chunk size made huge
                    if (content.size() > 40) content.replace(16 + 4 * (random() % 7), 4, "\xF0\xFF\xFF\x7F");
            }
        }
        write_file(source, content);
        std::optional<ExcerptResult> result;
        const std::string failure = failure_of([&] { result = make_wav_excerpt(source, excerpt, 0.1); });
        if (failure.empty()) {
            ++accepted;
            const auto layout = layout_of(excerpt);
            ASSERT_TRUE(layout) << "round " << round;
            if (result->whole_input) {
                EXPECT_EQ(read_file(excerpt), content) << "round " << round;
            } else {
                EXPECT_EQ(layout->frame_count, std::uint64_t(layout->sample_rate * 0.1)) << "round " << round;
                EXPECT_DOUBLE_EQ(result->duration, double(layout->frame_count) / layout->sample_rate);
            }
        } else {
            ++refused;
            EXPECT_EQ(failure, NOT_PCM_WAV_MESSAGE) << "round " << round;
            EXPECT_FALSE(fs::exists(excerpt)) << "round " << round;
        }
        const std::string checked = failure_of([&] { validate_audition_audio(source); });
        EXPECT_TRUE(checked.empty() || checked == BAD_AUDITION_MESSAGE) << "round " << round;
        fs::remove(excerpt);
    }
    // Both outcomes were met, so the run explored both paths.
    EXPECT_GT(accepted, 50);
    EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace tarnwick
