/*
 * Checks the Base64 encoder and decoder against known pairs in both directions, then the decoder
 * alone on text with foreign characters, which it skips, and on malformed text, which it rejects.
 */
#include "settings/base64.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The iterators cannot convert to unsigned char, so the braces choose the range constructor and
// copy the text byte by byte.
std::vector<unsigned char> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, StandardVectorsRoundTrip) {
    // The pair 0xfb 0xff splits into the six-bit values 62, 63 and 60, which reaches both signs of
    // the alphabet, "+" and "/". The zero bytes show that length, and not a terminator, ends the
    // data.
    const std::pair<std::vector<unsigned char>, std::string> cases[] = {
        {bytes(""), ""},
        {bytes("f"), "Zg=="},
        {bytes("fo"), "Zm8="},
        {bytes("foo"), "Zm9v"},
        {bytes("foob"), "Zm9vYg=="},
        {bytes("fooba"), "Zm9vYmE="},
        {bytes("foobar"), "Zm9vYmFy"},
        {{0xfb, 0xff}, "+/8="},
        {{0x00, 0x00, 0x00}, "AAAA"},
        {{0x00}, "AA=="},
    };
    for (const auto& [data, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64_encode(data), text);
        EXPECT_EQ(base64_decode(text), data);
    }
}

TEST(Base64Test, CharactersOutsideTheAlphabetAreSkipped) {
    EXPECT_EQ(base64_decode(" Zm9v\r\nYmE=\n"), bytes("fooba"));
    // Skipping comes before grouping: what is left here is "Zm9vYg==", two whole groups.
    EXPECT_EQ(base64_decode("Zm-9v.Yg*=="), bytes("foob"));
}

TEST(Base64Test, MalformedTextIsRejected) {
    // Incomplete groups, missing padding, a group with too few bits for one byte, padding alone,
    // data after padding, and padding in the middle.
    for (const char* text : {"Z", "Zm9", "Zm9vY", "Zg=", "Z===", "====", "Zg==Zg==", "Z=g="}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(base64_decode(text), std::invalid_argument);
    }
}

}  // namespace
}  // namespace tarnwick
