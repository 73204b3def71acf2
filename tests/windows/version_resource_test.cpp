// The version resource windres writes, read back through Windows
// (GetFileVersionInfo) and through the portable PE reader.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <gtest/gtest.h>

#include <fstream>

#include "base/app_identity.h"
#include "base/pe_resource.h"
#include "platform/version_record.h"
#include "updates/version_check.h"
#include "updates/version_resource.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

std::optional<std::string> portable_record(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return pe_version_resource(in);
}

fs::path sample() {
    return testing::test_binary_folder() / "version_sample.exe";
}

TEST(VersionResource, BothReadersAcceptTheProgramsRecord) {
    const std::optional<std::string> windows = platform::read_version_record(sample());
    const std::optional<std::string> portable = portable_record(sample());
    ASSERT_TRUE(windows.has_value());
    ASSERT_TRUE(portable.has_value());
    EXPECT_NO_THROW(verify_version_record(VersionResource(*windows), APP_VERSION, APP_NAME));
    EXPECT_NO_THROW(verify_version_record(VersionResource(*portable), APP_VERSION, APP_NAME));
    EXPECT_NO_THROW(verify_executable_version(sample()));

    const VersionResource record(*windows);
    EXPECT_EQ(record.file_version(), version_numbers(APP_VERSION));
    EXPECT_EQ(record.translations(), (std::vector<Translation>{ENGLISH_UK, ENGLISH_US}));
    EXPECT_EQ(record.string_value("080904b0", "OriginalFilename"), "Tarnwick.exe");
    EXPECT_EQ(record.string_value("040904b0", "ProductVersion"), APP_VERSION);
    // Another program's version fails the check with the first mismatch.
    try {
        verify_version_record(record, "2.6.41", APP_NAME);
        FAIL() << "another version was accepted";
    } catch (const VersionCheckError& error) {
        EXPECT_STREQ(error.what(), "FileVersion does not match the running application version.");
    }
}

// A system library that neither the build nor the portable reader made. Its
// resource may come in several languages, of which Windows picks the user's
// and the portable reader the first, so only the fixed part is compared.
TEST(VersionResource, TheReadersAgreeOnASystemLibrarysFixedVersions) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const fs::path library = fs::path(system) / L"kernel32.dll";
    const auto windows = platform::read_version_record(library);
    const auto portable = portable_record(library);
    ASSERT_TRUE(windows && portable);
    const VersionResource a(*windows), b(*portable);
    EXPECT_EQ(a.file_version(), b.file_version());
    EXPECT_EQ(a.product_version(), b.product_version());
    EXPECT_NE(a.file_version(), (VersionNumbers{0, 0, 0, 0}));
}

TEST(VersionResource, AFileWithoutOneHasNone) {
    testing::WindowsTempDir temp;
    testing::write_text(temp / "notes.txt", "not a program");
    EXPECT_EQ(platform::read_version_record(temp / "notes.txt"), std::nullopt);
    EXPECT_EQ(platform::read_version_record(temp / "missing.exe"), std::nullopt);
    EXPECT_THROW(verify_executable_version(temp / "notes.txt"), VersionCheckError);
}

}  // namespace
}  // namespace tarnwick
