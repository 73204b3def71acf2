/*
 * Pins down trimming and lowercasing as byte operations on ASCII, so that UTF-8 text passes
 * through whole. One test fixes which of the 256 byte values count as white space, and the others
 * trim literal texts by that set. Both trimming forms must agree, and the view must point into its
 * source.
 */
#include "base/text_trim.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tarnwick {
namespace {

TEST(TextTrim, WhiteSpaceIsTheCLocaleSetOfAsciiOnly) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // The "C" locale's isspace is exactly the ASCII set; no byte above it counts.
        const bool expected = byte < 128 && std::isspace(byte) != 0;
        EXPECT_EQ(is_ascii_space(c), expected) << "byte " << byte;
    }
}

TEST(TextTrim, BothEndsLoseAsciiWhiteSpaceAndNothingElse) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The NUL row gives explicit lengths, as a plain literal would end at its first NUL: five
    // bytes go in and three stay.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t\n\v\f\r", ""},
        {"x", "x"},
        {"Weekly interview", "Weekly interview"},
        {" \tWeekly  interview \r\n", "Weekly  interview"},
        {"\n\nline one\n\nline two\n", "line one\n\nline two"},
        // No-break spaces and other UTF-8 characters stay whole.
        {"\xC2\xA0Zo\xC3\xABl\xC2\xA0", "\xC2\xA0Zo\xC3\xABl\xC2\xA0"},
        {"  \xE2\x80\x83\xE6\x97\xA5\xE6\x9C\xAC  ", "\xE2\x80\x83\xE6\x97\xA5\xE6\x9C\xAC"},
        // A NUL is not white space.
        {std::string(" \0a\0 ", 5), std::string("\0a\0", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmed(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(trimmed_view(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextTrim, EachWhiteSpaceCharacterGoesFromEitherEnd) {
    for (const char space : ASCII_SPACE) {
        const std::string s(1, space);
        const std::string label = "byte " + std::to_string(int(space));
        EXPECT_EQ(trimmed(s + "a b" + s), "a b") << label;
        EXPECT_EQ(trimmed(s + s + "a"), "a") << label;
        EXPECT_EQ(trimmed("a" + s + s), "a") << label;
        EXPECT_EQ(trimmed("a" + s + "b"), "a" + s + "b") << label;
    }
}

TEST(TextTrim, ViewStaysInsideTheText) {
    const std::string text = "  name \n";
    const std::string_view view = trimmed_view(text);
    // Two spaces are skipped, so the view starts at offset 2 and covers the 4 bytes of "name".
    EXPECT_EQ(view.data(), text.data() + 2);
    EXPECT_EQ(view.size(), 4u);
    const std::string blank = " \t ";
    const std::string_view empty = trimmed_view(blank);
    EXPECT_TRUE(empty.empty());
    // All-blank text gives an empty view at the end of the text, here offset 3, not a null
    // pointer.
    EXPECT_EQ(empty.data(), blank.data() + blank.size());
}

TEST(TextTrim, LowercaseChangesOnlyAsciiCapitals) {
    EXPECT_EQ(ascii_lowercase("HTTPS://Example.COM/Path"), "https://example.com/path");
    EXPECT_EQ(ascii_lowercase("Location:"), "location:");
    // These four are the ASCII neighbours of A, Z, a and z, where a range check off by one would
    // show.
    EXPECT_EQ(ascii_lowercase("@[`{"), "@[`{");
    // "Ärger" in UTF-8: the bytes of Ä stay as they are.
    EXPECT_EQ(ascii_lowercase("\xC3\x84RGER"), "\xC3\x84rger");
}

}  // namespace
}  // namespace tarnwick
