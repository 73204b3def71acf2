/*
 * Checks the test of whether the data folder can be written, and the warning shown when it cannot.
 * The check creates the folder if needed and gives nullopt or the system's reason, and that reason
 * goes into the warning's text.
 */
#include "settings/data_folder_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderCheckTest, AWritableFolderIsMadeAndKeepsNothingOfTheCheck) {
    testing::TempDir dir;
    for (const fs::path& folder : {dir / "new" / "Tarnwick", dir / "existing"}) {
        SCOPED_TRACE(folder.string());
        // Prepares the second folder. Repeating it in each round does no harm, because
        // create_directories accepts a folder that exists.
        fs::create_directories(dir / "existing");
        EXPECT_EQ(data_folder_problem(folder), std::nullopt);
        // Must hold before the next line, because is_empty throws on a missing path.
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST(DataFolderCheckTest, AFolderThatCannotBeMadeGivesTheSystemsReason) {
    testing::TempDir dir;
    std::ofstream(dir / "a file") << "not a folder";
    // A path that leads through a plain file fails with ENOTDIR, whose Linux text is expected
    // unchanged.
    EXPECT_EQ(data_folder_problem(dir / "a file" / "Tarnwick"), "Not a directory");
}

TEST(DataFolderCheckTest, TheMessageNamesTheFolderTheReasonAndWhatIsNotKept) {
    EXPECT_EQ(
        unsaved_data_message("/home/ana/.local/share/Tarnwick", "Read-only file system"),
        "Nothing can be saved in Tarnwick's data folder /home/ana/.local/share/Tarnwick: Read-only file "
        "system. Changed settings, a new API key and the record of unfinished productions will not be "
        "kept.");
}

}  // namespace
}  // namespace tarnwick
