/*
 * Checks the multipart/form-data body that carries recordings to the service, using small files in
 * a temporary directory. The body is built from a list of field name, file name and path, then
 * read piece by piece until a read returns zero. Length, content type and the count of bytes taken
 * are compared with the bytes that really come out. After the last byte, check_unchanged() looks
 * at the files once more, so a recording that changed during the upload is reported even if
 * reading noticed nothing.
 */
#include "service/multipart_body.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <system_error>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::TempDir;

// Binary mode keeps "\r\n" as written on Windows too. The stream is a temporary that closes at the
// end of the statement, so the content is in the file before a body is built or read on.
void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Drains the body with reads of at most piece bytes. After each read, bytes_taken() must equal the
// sum so far, not just the total at the end.
std::string read_all(MultipartBody& body, std::size_t piece) {
    std::string out;
    std::string buffer(piece, '\0');
    while (std::size_t n = body.read(buffer.data(), buffer.size())) {
        out.append(buffer.data(), n);
        EXPECT_EQ(body.bytes_taken(), out.size());
    }
    return out;
}

TEST(MultipartBodyTest, EncodesFilesInOrderWithExactLength) {
    TempDir dir;
    // The content holds "\r\n--", the start of a part delimiter, and must still pass through
    // unchanged.
    write_file(dir / "a.wav", std::string("first\r\n--content", 16));
    write_file(dir / "b.wav", "");
    // Quotes and line breaks in names would end the quoted value or the header line, so they are
    // expected as %22, %0D and %0A. The empty second file still gets a part of its own, with
    // headers and no content.
    MultipartBody body({{"host", "a.wav", dir / "a.wav"}, {"guest \"2\"", "b\r\n.wav", dir / "b.wav"}});

    const std::string type = body.content_type();
    std::smatch match;
    // The match keeps iterators into the string it searched, so the content type has to live in a
    // named variable.
    ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(\\S+)")));
    const std::string boundary = match[1];
    const std::string expected =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"host\"; filename=\"a.wav\"\r\n\r\n"
        "first\r\n--content\r\n--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"guest %222%22\"; "
        "filename=\"b%0D%0A.wav\"\r\n\r\n\r\n--" +
        boundary + "--\r\n";
    EXPECT_EQ(body.total_length(), expected.size());
    // One byte at a time puts a break at every position, including inside headers and delimiters.
    // 65536 bytes is more than the whole body.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1 << 16}}) {
        MultipartBody again({{"host", "a.wav", dir / "a.wav"}, {"guest \"2\"", "b\r\n.wav", dir / "b.wav"}});
        const std::string sent = read_all(again, piece);
        // The boundary is random per body, so compare with this body's own.
        const std::string own = again.content_type().substr(again.content_type().find('=') + 1);
        // The first body's boundary serves as a regex pattern here, so the comparison needs
        // boundaries without regex special characters.
        EXPECT_EQ(sent, std::regex_replace(expected, std::regex(boundary), own)) << "piece " << piece;
    }
    EXPECT_EQ(read_all(body, 4096).size(), body.total_length());
    EXPECT_EQ(body.bytes_taken(), body.total_length());
}

// The missing file must be reported by the constructor, before a single byte is read.
TEST(MultipartBodyTest, MissingFileFailsWhenBuilt) {
    TempDir dir;
    EXPECT_THROW(MultipartBody({{"input_file", "gone.wav", dir / "gone.wav"}}), std::system_error);
}

// A recording touched while it uploads fails, whether the change shows while
// its bytes are read or only in the last look after the service took them.
TEST(MultipartBodyTest, ARecordingChangedWhileItUploadsFails) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"shrank", [](const fs::path& file) { fs::resize_file(file, 100); }, "a.wav in {dir} changed"},
        {"grew", [](const fs::path& file) { fs::resize_file(file, 20000); }, "a.wav in {dir} changed"},
        {"rewritten in place",
         [](const fs::path& file) {
             // The new content has the same 10000 bytes, so the size gives nothing away. The time
             // is then moved five seconds on, because a quick rewrite could land on the same
             // timestamp where the file system's clock is coarse.
             write_file(file, std::string(10000, 'y'));
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
         },
         "a.wav in {dir} changed"},
        {"removed", [](const fs::path& file) { fs::remove(file); }, "a.wav was removed from {dir}"},
    };
    for (const Case& c : cases) {
        for (const bool after_reading : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (after_reading ? ", after the last byte" : ", mid-read"));
            TempDir dir;
            write_file(dir / "a.wav", std::string(10000, 'x'));
            MultipartBody body({{"input_file", "a.wav", dir / "a.wav"}});
            char buffer[4096];
            std::string message;
            try {
                if (!after_reading) {
                    // Takes at most 1000 bytes, so most of the 10000-byte recording is still
                    // unread when the change happens.
                    ASSERT_GT(body.read(buffer, 1000), 0u);
                    c.change(dir / "a.wav");
                }
                // A change made mid-read may be noticed in this loop or only by check_unchanged().
                // Both throw RecordingChanged, and the test accepts either place. If neither
                // throws, message stays empty and the comparison fails.
                while (body.read(buffer, sizeof buffer) > 0) {
                }
                if (after_reading) c.change(dir / "a.wav");
                body.check_unchanged();
            } catch (const RecordingChanged& error) {
                message = error.what();
            }
            std::string expected = c.message;
            expected.replace(expected.find("{dir}"), 5, dir.path().string());
            EXPECT_EQ(message, expected + " while it was being uploaded.");
        }
    }
}

TEST(MultipartBodyTest, AnUntouchedRecordingPassesTheLastLook) {
    TempDir dir;
    write_file(dir / "a.wav", std::string(10000, 'x'));
    write_file(dir / "empty.wav", "");
    MultipartBody body({{"input_file", "a.wav", dir / "a.wav"}, {"track", "empty.wav", dir / "empty.wav"}});
    EXPECT_EQ(read_all(body, 4096).size(), body.total_length());
    EXPECT_NO_THROW(body.check_unchanged());
    // Even a recording that contributed no bytes is looked at again, and a check that passed
    // before does not settle a later one.
    std::filesystem::remove(dir / "empty.wav");
    EXPECT_THROW(body.check_unchanged(), RecordingChanged);
}

}  // namespace
}  // namespace tarnwick
