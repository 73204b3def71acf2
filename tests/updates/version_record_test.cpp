/*
 * Builds version records in memory, reads them back and checks them against an expected version
 * and product name. Most tests start from the record the program would carry and change one
 * detail, so the message that comes back shows which check refused it. Later tests wrap the record
 * in a PE file on disk, which takes the same check through file reading, and the last one feeds
 * randomly damaged bytes to both parsers. A file without a record and a file with a broken one are
 * expected to give different messages.
 */
#include "platform/version_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "base/app_identity.h"
#include "base/pe_resource.h"
#include "pe_file.h"
#include "support/temp_dir.h"
#include "updates/version_check.h"

namespace tarnwick {
namespace {

const std::string VERSION = "2.6.40";

VersionRecordContent good_content() {
    return program_version_record(VERSION, "Tarnwick");
}

// Takes the content through the full path of building bytes, parsing and verifying. Returns ""
// when the record is accepted; an exception other than VersionCheckError escapes and fails the
// test.
std::string check_message(const VersionRecordContent& content) {
    try {
        verify_version_record(VersionResource(build_version_resource(content)), VERSION, "Tarnwick");
        return "";
    } catch (const VersionCheckError& error) {
        return error.what();
    }
}

// `table` is a position in string_tables and must exist: the cases below use 0 for the UK strings
// and 1 for the US ones. A key that is not in the table changes nothing, without any error.
void set_string(VersionRecordContent& content, std::size_t table, const std::string& key,
                const std::string& value) {
    for (auto& [name, text] : content.string_tables[table].second) {
        if (name == key) text = value;
    }
}

TEST(VersionResource, ReadsBackWhatWasWritten) {
    VersionRecordContent content = good_content();
    // The two versions differ in every group, so a reader that mixed them up would be noticed;
    // 65535 is the largest value a 16-bit group can hold.
    content.file_version = {2, 6, 40, 65535};
    content.product_version = {1, 0, 0, 7};
    content.translations.push_back({0x0407, 1252});
    // A table is named by language and code page in hex: 0x0407 with 1252 (0x04e4) gives
    // "040704e4". The last character of the text lies beyond U+FFFF and so needs two UTF-16 units.
    content.string_tables.push_back(
        {"040704e4", {{"FileDescription", "Tarnwick \xc3\xbc \xf0\x9f\x8e\xa7"}}});
    const VersionResource record(build_version_resource(content));
    EXPECT_EQ(record.file_version(), (VersionNumbers{2, 6, 40, 65535}));
    EXPECT_EQ(record.product_version(), (VersionNumbers{1, 0, 0, 7}));
    EXPECT_EQ(record.translations(), (std::vector<Translation>{ENGLISH_UK, ENGLISH_US, {0x0407, 1252}}));
    EXPECT_EQ(record.string_value("080904b0", "OriginalFilename"), "Tarnwick.exe");
    EXPECT_EQ(record.string_value("040904b0", "ProductVersion"), "2.6.40");
    EXPECT_EQ(record.string_value("040704e4", "FileDescription"), "Tarnwick \xc3\xbc \xf0\x9f\x8e\xa7");
    // A missing key in a present table and a missing table both read as std::nullopt, not as an
    // error.
    EXPECT_EQ(record.string_value("040704e4", "ProductName"), std::nullopt);
    EXPECT_EQ(record.string_value("041104b0", "ProductName"), std::nullopt);
    EXPECT_EQ(ENGLISH_UK.block_name(), "080904b0");
}

// The order of the checks matters to the messages: the second case breaks both numeric versions
// and expects only the file version to be reported.
TEST(VerifyVersionRecord, StopsAtTheFirstMismatch) {
    struct Case {
        const char* name;
        std::function<void(VersionRecordContent&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"as built", [](VersionRecordContent&) {}, ""},
        {"file version 2.6.40.1, product version also wrong",
         [](VersionRecordContent& c) { c.file_version[3] = 1, c.product_version[0] = 9; },
         "FileVersion does not match the running application version."},
        {"product version",
         [](VersionRecordContent& c) {
             c.product_version = {2, 6, 41, 0};
         },
         "ProductVersion does not match the running application version."},
        {"US English only",
         [](VersionRecordContent& c) {
             // The translation and its strings go together here. When only the strings are
             // removed, as in a later case, the language check passes and the missing
             // FileDescription is reported instead.
             c.translations = {ENGLISH_US};
             c.string_tables.erase(c.string_tables.begin());
         },
         "UK and US English version strings are required."},
        {"UK English in another code page",
         [](VersionRecordContent& c) {
             // The language is still UK English, but the required pair is 0x0809 with code page
             // 1200 (0x04b0), so 1252 does not count.
             c.translations = {{0x0809, 1252}, ENGLISH_US};
         },
         "UK and US English version strings are required."},
        {"no translation table", [](VersionRecordContent& c) { c.translations.clear(); },
         "UK and US English version strings are required."},
        {"UK strings missing though listed",
         [](VersionRecordContent& c) { c.string_tables.erase(c.string_tables.begin()); },
         "FileDescription does not match the running application metadata."},
        {"description", [](VersionRecordContent& c) { set_string(c, 1, "FileDescription", "Tarnwick Beta"); },
         "FileDescription does not match the running application metadata."},
        {"product name", [](VersionRecordContent& c) { set_string(c, 0, "ProductName", "tarnwick"); },
         "ProductName does not match the running application metadata."},
        {"string file version", [](VersionRecordContent& c) { set_string(c, 1, "FileVersion", "2.6.40.0"); },
         "FileVersion does not match the running application metadata."},
        {"string product version",
         [](VersionRecordContent& c) { set_string(c, 0, "ProductVersion", "2.6.4"); },
         "ProductVersion does not match the running application metadata."},
        {"original file name in other case",
         [](VersionRecordContent& c) { set_string(c, 1, "OriginalFilename", "tarnwick.exe"); },
         "OriginalFilename does not match the running application metadata."},
        {"a third listed language without strings",
         [](VersionRecordContent& c) {
             // Being listed is enough to be checked: 0x0407 with 1200 calls for a table
             // "040704b0", which the record lacks, even though both required languages are
             // complete.
             c.translations.push_back({0x0407, 1200});
         },
         "FileDescription does not match the running application metadata."},
    };
    for (const auto& item : cases) {
        // A fresh record for each case keeps one change from leaking into the next.
        VersionRecordContent content = good_content();
        item.change(content);
        EXPECT_EQ(check_message(content), item.message) << item.name;
    }
}

TEST(VerifyExecutableVersion, ReadsTheRecordOfThePackagedProgram) {
    const std::filesystem::path program = TARNWICK_BINARY_DIR "/src/tarnwick";
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_NO_THROW(verify_executable_version(program));
    const auto bytes = platform::read_version_record(program);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(VersionResource(*bytes).string_value("080904b0", "ProductVersion"), APP_VERSION);
}

TEST(VerifyExecutableVersion, RefusesFilesWithoutTheRightRecord) {
    testing::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    const auto message_for = [](const std::filesystem::path& path) {
        try {
            verify_executable_version(path);
            return std::string();
        } catch (const VersionCheckError& error) {
            return std::string(error.what());
        }
    };
    const std::string good = build_version_resource(program_version_record(APP_VERSION, APP_NAME));
    EXPECT_EQ(message_for(write("good.exe", testing::pe_file_with_version(good))), "");
    EXPECT_EQ(message_for(write("good32.exe", testing::pe_file_with_version(good, false))), "");
    // The product version and the version strings are wrong here too, but the numeric file version
    // is compared first.
    VersionRecordContent other = program_version_record("9.0", APP_NAME);
    EXPECT_EQ(message_for(write("other.exe", testing::pe_file_with_version(build_version_resource(other)))),
              "FileVersion does not match the running application version.");
    EXPECT_EQ(message_for(write("plain.txt", "just text")), "The executable has no readable version record.");
    EXPECT_EQ(message_for(dir / "missing"), "The executable has no readable version record.");
    // The PE file around it is whole, so a record is found, but only its first 40 bytes are there;
    // hence "damaged" and not "no readable version record".
    EXPECT_EQ(message_for(write("damaged.exe", testing::pe_file_with_version(good.substr(0, 40)))),
              "The version record is damaged.");
    // The test program itself is an ELF file without the section.
    EXPECT_EQ(message_for("/proc/self/exe"), "The executable has no readable version record.");
}

// Random damage to a record and to a PE file around it: the readers either
// give a result or refuse the input, never read outside it (the sanitizers
// watch that).
TEST(VersionRecordFuzz, DamagedInputIsRefusedSafely) {
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    const std::string record = build_version_resource(good_content());
    const std::string pe = testing::pe_file_with_version(record);
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        // Odd rounds damage the bare record, even rounds the PE file that contains it.
        std::string bytes = round % 2 ? record : pe;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.resize(at);
                    // Cuts the input to `at` bytes, which may be none.
                    break;
                default:
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            }
            // A further change takes a remainder by bytes.size(), which must not be zero.
            if (bytes.empty()) bytes = "M";
        }
        try {
            if (round % 2) {
                VersionResource parsed(bytes);
                (void)parsed.string_value("080904b0", "ProductName");
            } else {
                std::istringstream stream(bytes);
                const auto resource = pe_version_resource(stream);
                // Damage can also hide the resource altogether; the empty result is a valid answer
                // and is not counted as refused.
                if (resource) VersionResource parsed(*resource);
            }
        } catch (const VersionRecordError&) {
            ++refused;
        }
    }
    // Guards against a loop that proves nothing because no damage was ever noticed.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace tarnwick
