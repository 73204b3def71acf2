/*
 * Exercises folder creation and whole-file replacement on a real temporary folder, including the
 * FileError that each raises when the path cannot work.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using testing::read_text;
using testing::WindowsTempDir;
using testing::write_text;

TEST(FileReplace, CreatesFoldersAndReplacesTheWholeContent) {
    WindowsTempDir temp;
    const fs::path folder = temp / "a" / "b c" / "Tarnwick";
    create_private_folders(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // Creating folders that already exist must succeed, so callers need not check first.
    EXPECT_NO_THROW(create_private_folders(folder));

    const fs::path file = folder / "settings.json";
    replace_file_content(file, "a much longer first content");
    // Shorter than the first content on purpose: writing over the old bytes without cutting the
    // file would leave a tail behind.
    replace_file_content(file, "short");
    EXPECT_EQ(read_text(file), "short");
    replace_file_content(file, "kept", true);
    EXPECT_EQ(read_text(file), "kept");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(FileReplace, AFolderThatIsAFileOrMissingIsAFileError) {
    WindowsTempDir temp;
    write_text(temp / "plain", "x");
    // "plain" is a regular file, so no folder can be made beneath it.
    EXPECT_THROW(create_private_folders(temp / "plain" / "sub"), FileError);
    try {
        replace_file_content(temp / "missing" / "file.txt", "x");
        FAIL() << "a file in a missing folder was written";
    } catch (const FileError& error) {
        const std::string text = error.what();
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with this text; the system's reason follows the colon.
        EXPECT_EQ(text.rfind("Could not write " + (temp / "missing" / "file.txt").string() + ": ", 0), 0u)
            << text;
        EXPECT_EQ(text.back(), '.');
    }
}

}  // namespace
}  // namespace tarnwick
