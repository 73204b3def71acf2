/*
 * Pins down what parse_manifest accepts, what it returns and the exact message for each refusal.
 * Most checks sit in one table: each row changes a fresh copy of the valid sample and names the
 * message expected, so a row's outcome depends on its own change alone. Separate tests cover the
 * returned fields, the trimming of the description and input that begins with a byte order mark.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/update_error.h"
#include "manifest_samples.h"
#include "updates/release.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::SAMPLE_DIGEST;
using testing::sample_manifest;
using testing::SAMPLE_SERVER;

// These texts are compared in full, so a change of wording in the parser has to be made here too.
const char* const NOT_A_LIST = "The server file is not a supported Tarnwick update list.";
const char* const BAD_VERSION = "The update has an invalid version number.";
const char* const BAD_MESSAGE = "The update description is not valid.";
const char* const BAD_INSTALLER =
    "The update installer details are not valid. Remote installation commands are not accepted.";
const char* const OUTSIDE_UPDATES_TEST =
    "The update must come from the Tarnwick update folder on updates.test using HTTPS.";
const char* const BAD_FILENAME = "The installer filename does not match the update version.";
const char* const BAD_CHECKSUM = "The update does not have a valid SHA-256 checksum.";
const char* const BAD_SIZE = "The update does not have a valid download size.";

// An empty result means that the manifest was accepted, which is how the table marks its passing
// rows. Exceptions other than UpdateError are not caught and fail the test.
std::string message_of(const json& manifest) {
    try {
        parse_manifest(manifest, SAMPLE_SERVER);
        return "";
    } catch (const UpdateError& error) {
        return error.what();
    }
}

TEST(ParseManifest, GivesTheRelease) {
    json manifest = sample_manifest();
    // Mixed case is accepted but normalised: the release must hold the lowercase SAMPLE_DIGEST.
    manifest["installer"]["sha256"] = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";
    // Unknown keys are ignored, both here and inside the installer. The one exception in the table
    // is "arguments", which is refused even when null.
    manifest["unknown"] = {1, 2, 3};
    manifest["installer"]["mirror"] = "anything";
    const Release release = parse_manifest(manifest, SAMPLE_SERVER);
    EXPECT_EQ(release.version, "2.7.0");
    // The sample's text has two leading spaces and a final line break, and both are gone.
    EXPECT_EQ(release.message, "Faster uploads.");
    EXPECT_EQ(release.url, "https://updates.test/TarnwickUpdates/TarnwickSetup-2.7.0.exe");
    EXPECT_EQ(release.sha256, SAMPLE_DIGEST);
    EXPECT_EQ(release.size, 1000u);
    EXPECT_EQ(release.filename(), "TarnwickSetup-2.7.0.exe");
}

struct Case {
    const char* name;
    // Edits the sample in place. It may replace the whole value, as the top level rows do.
    std::function<void(json&)> change;
    const char* message;  // "" when the manifest must pass
};

TEST(ParseManifest, EachRuleAndItsMessage) {
    // Limits are tested from both sides, such as 1073741824 bytes passing and 1073741825 failing.
    // Types are strict: schema 1.0 and size 12.0 are refused although their values are whole
    // numbers. The row with two faults fixes the order, schema before version. The largest size,
    // 18446744073709551615, would turn into -1 if read as a signed 64-bit number, so it must be
    // refused without wrapping round. The message with a NUL needs its explicit length of 3, or it
    // would end after "a".
    const Case cases[] = {
        {"top level array", [](json& m) { m = json::array({m}); }, NOT_A_LIST},
        {"top level string", [](json& m) { m = "Tarnwick"; }, NOT_A_LIST},
        {"no product", [](json& m) { m.erase("product"); }, NOT_A_LIST},
        {"other product", [](json& m) { m["product"] = "tarnwick"; }, NOT_A_LIST},
        {"product not a string", [](json& m) { m["product"] = 1; }, NOT_A_LIST},
        {"no schema", [](json& m) { m.erase("schema"); }, NOT_A_LIST},
        {"schema 2", [](json& m) { m["schema"] = 2; }, NOT_A_LIST},
        {"schema 1.0", [](json& m) { m["schema"] = 1.0; }, NOT_A_LIST},
        {"schema true", [](json& m) { m["schema"] = true; }, NOT_A_LIST},
        {"schema string", [](json& m) { m["schema"] = "1"; }, NOT_A_LIST},
        {"schema first, before a bad version", [](json& m) { m["schema"] = 3, m["version"] = "x"; },
         NOT_A_LIST},
        {"no version", [](json& m) { m.erase("version"); }, BAD_VERSION},
        {"version number", [](json& m) { m["version"] = 2.7; }, BAD_VERSION},
        {"version five groups", [](json& m) { m["version"] = "1.2.3.4.5"; }, BAD_VERSION},
        {"message null", [](json& m) { m["message"] = nullptr; }, BAD_MESSAGE},
        {"message array", [](json& m) { m["message"] = json::array({"a"}); }, BAD_MESSAGE},
        {"message absent", [](json& m) { m.erase("message"); }, ""},
        {"message 20000 characters", [](json& m) { m["message"] = std::string(20000, 'a'); }, ""},
        {"message 20001 characters", [](json& m) { m["message"] = std::string(20001, 'a'); }, BAD_MESSAGE},
        {"message 20000 two-byte characters",
         [](json& m) {
             // The limit counts characters, not bytes: 20000 times a two-byte character makes
             // 40000 bytes and must still pass.
             std::string text;
             for (int i = 0; i < 20000; ++i) text += "\xc3\xa9";
             m["message"] = text;
         },
         ""},
        {"message tab and line breaks", [](json& m) { m["message"] = "a\tb\r\nc"; }, ""},
        {"message bell", [](json& m) { m["message"] = "a\x07"; }, BAD_MESSAGE},
        {"message escape", [](json& m) { m["message"] = "a\x1b[2J"; }, BAD_MESSAGE},
        {"message NUL", [](json& m) { m["message"] = std::string("a\0b", 3); }, BAD_MESSAGE},
        {"no installer", [](json& m) { m.erase("installer"); }, BAD_INSTALLER},
        {"installer string", [](json& m) { m["installer"] = "https://updates.test/TarnwickUpdates/x"; },
         BAD_INSTALLER},
        {"installer arguments", [](json& m) { m["installer"]["arguments"] = "/VERYSILENT"; }, BAD_INSTALLER},
        {"installer arguments null", [](json& m) { m["installer"]["arguments"] = nullptr; }, BAD_INSTALLER},
        {"no url", [](json& m) { m["installer"].erase("url"); }, "The update address is not valid."},
        {"url number", [](json& m) { m["installer"]["url"] = 7; }, "The update address is not valid."},
        {"url over http",
         [](json& m) {
             // Only the scheme differs from the valid address, so the refusal is for the missing
             // HTTPS.
             m["installer"]["url"] = "http://updates.test/TarnwickUpdates/TarnwickSetup-2.7.0.exe";
         },
         OUTSIDE_UPDATES_TEST},
        {"url on another host",
         [](json& m) { m["installer"]["url"] = "https://cdn.test/TarnwickUpdates/TarnwickSetup-2.7.0.exe"; },
         OUTSIDE_UPDATES_TEST},
        {"url www form with port and query",
         [](json& m) {
             // The www form of the host, the explicit HTTPS port and a query are all accepted, and
             // the query must not count as part of the file name.
             m["installer"]["url"] =
                 "https://www.updates.test:443/TarnwickUpdates/TarnwickSetup-2.7.0.exe?a=1";
         },
         ""},
        {"file name of another version",
         [](json& m) {
             // Host and folder are right, but the name says 2.6.0 while the manifest offers 2.7.0.
             m["installer"]["url"] = "https://updates.test/TarnwickUpdates/TarnwickSetup-2.6.0.exe";
         },
         BAD_FILENAME},
        {"file name in other case",
         [](json& m) {
             // The file name is compared with case, so a lowercase spelling is a mismatch.
             m["installer"]["url"] = "https://updates.test/TarnwickUpdates/tarnwicksetup-2.7.0.exe";
         },
         BAD_FILENAME},
        {"file name with another extension",
         [](json& m) {
             m["installer"]["url"] = "https://updates.test/TarnwickUpdates/TarnwickSetup-2.7.0.msi";
         },
         BAD_FILENAME},
        {"no digest", [](json& m) { m["installer"].erase("sha256"); }, BAD_CHECKSUM},
        {"digest 63 digits", [](json& m) { m["installer"]["sha256"] = SAMPLE_DIGEST.substr(1); },
         BAD_CHECKSUM},
        {"digest 65 digits", [](json& m) { m["installer"]["sha256"] = SAMPLE_DIGEST + "0"; }, BAD_CHECKSUM},
        {"digest not hex", [](json& m) { m["installer"]["sha256"] = "g" + SAMPLE_DIGEST.substr(1); },
         BAD_CHECKSUM},
        {"digest with space", [](json& m) { m["installer"]["sha256"] = " " + SAMPLE_DIGEST.substr(1); },
         BAD_CHECKSUM},
        {"no size", [](json& m) { m["installer"].erase("size"); }, BAD_SIZE},
        {"size 0", [](json& m) { m["installer"]["size"] = 0; }, BAD_SIZE},
        {"size negative", [](json& m) { m["installer"]["size"] = -5; }, BAD_SIZE},
        {"size 1", [](json& m) { m["installer"]["size"] = 1; }, ""},
        {"size 1 GiB", [](json& m) { m["installer"]["size"] = 1073741824; }, ""},
        {"size above 1 GiB", [](json& m) { m["installer"]["size"] = 1073741825; }, BAD_SIZE},
        {"size 12.0", [](json& m) { m["installer"]["size"] = 12.0; }, BAD_SIZE},
        {"size true", [](json& m) { m["installer"]["size"] = true; }, BAD_SIZE},
        {"size string", [](json& m) { m["installer"]["size"] = "12"; }, BAD_SIZE},
        {"size huge", [](json& m) { m["installer"]["size"] = 18446744073709551615ull; }, BAD_SIZE},
    };
    for (const auto& item : cases) {
        // A new sample for each row, so that changes do not add up.
        json manifest = sample_manifest();
        item.change(manifest);
        // The row's name is printed on failure, because the line number is the same for all rows.
        EXPECT_EQ(message_of(manifest), item.message) << item.name;
    }
}

TEST(ParseManifest, TrimsTheMessageButKeepsInnerLines) {
    json manifest = sample_manifest();
    // Spaces, tabs, carriage returns and line feeds are trimmed at both ends, while the blank line
    // between the sentences stays.
    manifest["message"] = "\r\n\t First line.\n\nSecond line. \t\n";
    EXPECT_EQ(parse_manifest(manifest, SAMPLE_SERVER).message, "First line.\n\nSecond line.");
}

TEST(ParseManifest, ParsedBytesWithByteOrderMark) {
    // The three bytes are the UTF-8 byte order mark. json::parse skips them, so the bytes of a
    // file saved with a mark can be parsed without removing it first.
    const std::string text = "\xEF\xBB\xBF" + sample_manifest().dump();
    EXPECT_EQ(parse_manifest(json::parse(text), SAMPLE_SERVER).version, "2.7.0");
}

}  // namespace
}  // namespace tarnwick
