/*
 * Describes the version record the build embeds and checks an executable's record against the same
 * facts. verify_executable_version reads the raw bytes, has VersionResource parse them and passes
 * the result to verify_version_record. Writer and checker derive the four numbers through one
 * helper and share the file name constant, so a change there affects both sides.
 */
#include "updates/version_check.h"

#include <algorithm>

#include "base/app_identity.h"
#include "base/update_error.h"
#include "platform/version_record.h"
#include "updates/version_numbers.h"

namespace tarnwick {

namespace {

constexpr const char* ORIGINAL_FILENAME = "Tarnwick.exe";

// The UpdateError text speaks of an update, while the version here is the program's own, so the
// error is replaced.
VersionNumbers four_numbers(const std::string& version) {
    try {
        return version_numbers(version);
    } catch (const UpdateError&) {
        throw VersionCheckError("The running application version is not valid.");
    }
}

}  // namespace

VersionRecordContent program_version_record(const std::string& version, const std::string& name) {
    VersionRecordContent content;
    // For "1.4" the fixed part holds 1, 4, 0, 0, while the string tables below keep "1.4" as
    // written.
    content.file_version = four_numbers(version);
    content.product_version = content.file_version;
    content.translations = {ENGLISH_UK, ENGLISH_US};
    for (const Translation& translation : content.translations) {
        // Each table is named after its translation, because verify_version_record looks the
        // strings up under that name.
        content.string_tables.push_back({translation.block_name(),
                                         {{"CompanyName", name},
                                          {"FileDescription", name},
                                          {"FileVersion", version},
                                          {"InternalName", name},
                                          {"OriginalFilename", ORIGINAL_FILENAME},
                                          {"ProductName", name},
                                          {"ProductVersion", version}}});
    }
    return content;
}

void verify_version_record(const VersionResource& record, const std::string& version,
                           const std::string& name) {
    const VersionNumbers expected = four_numbers(version);
    if (record.file_version() != expected)
        throw VersionCheckError("FileVersion does not match the running application version.");
    if (record.product_version() != expected)
        throw VersionCheckError("ProductVersion does not match the running application version.");
    const auto& translations = record.translations();
    const auto listed = [&](const Translation& wanted) {
        return std::find(translations.begin(), translations.end(), wanted) != translations.end();
    };
    if (!listed(ENGLISH_UK) || !listed(ENGLISH_US))
        throw VersionCheckError("UK and US English version strings are required.");
    // CompanyName and InternalName are written by program_version_record but not compared here.
    const std::pair<const char*, std::string> expected_strings[] = {{"FileDescription", name},
                                                                    {"ProductName", name},
                                                                    {"FileVersion", version},
                                                                    {"ProductVersion", version},
                                                                    {"OriginalFilename", ORIGINAL_FILENAME}};
    // A further listed language needs the full set of strings too, not only the two required ones.
    for (const Translation& translation : translations) {
        for (const auto& [key, value] : expected_strings) {
            // A missing table or key comes back as an empty optional, which is unequal to any
            // string, so it counts as a mismatch.
            if (record.string_value(translation.block_name(), key) != value)
                throw VersionCheckError(std::string(key) +
                                        " does not match the running application metadata.");
        }
    }
}

void verify_executable_version(const std::filesystem::path& executable) {
    const auto bytes = platform::read_version_record(executable);
    if (!bytes) throw VersionCheckError("The executable has no readable version record.");
    try {
        // Parsing can throw VersionRecordError; turning it into VersionCheckError leaves callers
        // one type to catch for a bad record.
        verify_version_record(VersionResource(*bytes), APP_VERSION, APP_NAME);
    } catch (const VersionRecordError& error) {
        throw VersionCheckError(error.what());
    }
}

}  // namespace tarnwick
