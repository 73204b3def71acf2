#include "service/multipart_body.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <system_error>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::TempDir;

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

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
    write_file(dir / "a.wav", std::string("first\r\n--content", 16));
    write_file(dir / "b.wav", "");
    MultipartBody body({{"host", "a.wav", dir / "a.wav"}, {"guest \"2\"", "b\r\n.wav", dir / "b.wav"}});

    const std::string type = body.content_type();
    std::smatch match;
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
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1 << 16}}) {
        MultipartBody again({{"host", "a.wav", dir / "a.wav"}, {"guest \"2\"", "b\r\n.wav", dir / "b.wav"}});
        const std::string sent = read_all(again, piece);
        // The boundary is random per body, so compare with this body's own.
        const std::string own = again.content_type().substr(again.content_type().find('=') + 1);
        EXPECT_EQ(sent, std::regex_replace(expected, std::regex(boundary), own)) << "piece " << piece;
    }
    EXPECT_EQ(read_all(body, 4096).size(), body.total_length());
    EXPECT_EQ(body.bytes_taken(), body.total_length());
}

TEST(MultipartBodyTest, MissingFileFailsWhenBuilt) {
    TempDir dir;
    EXPECT_THROW(MultipartBody({{"input_file", "gone.wav", dir / "gone.wav"}}), std::system_error);
}

TEST(MultipartBodyTest, FileThatShrankFailsInsteadOfSendingTooFewBytes) {
    TempDir dir;
    write_file(dir / "a.wav", std::string(10000, 'x'));
    MultipartBody body({{"input_file", "a.wav", dir / "a.wav"}});
    std::filesystem::resize_file(dir / "a.wav", 100);
    char buffer[4096];
    EXPECT_THROW(
        {
            while (body.read(buffer, sizeof buffer) > 0) {
            }
        },
        std::system_error);
}

}  // namespace
}  // namespace tarnwick
