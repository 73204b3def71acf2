// The batch list: which chosen files join it, removal and missing files, and
// the messages about it.
#include "choices/batch_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using ::testing::ElementsAre;
using Paths = std::vector<std::filesystem::path>;

// Duplicates are judged by the whole path without regard to letter case; the spelling listed first
// stays, and the count returned covers only the files really appended.
TEST(BatchFilesTest, AddingKeepsOneEntryPerPathIgnoringLetterCase) {
    struct Case {
        std::string name;
        Paths listed;
        Paths chosen;
        Paths expected;
        std::size_t added;
    };
    const std::vector<Case> cases = {
        {"new files in order", {}, {"/r/b.wav", "/r/a.wav"}, {"/r/b.wav", "/r/a.wav"}, 2},
        {"already listed", {"/r/a.wav"}, {"/r/a.wav"}, {"/r/a.wav"}, 0},
        {"other case", {"/r/Talk.WAV"}, {"/R/talk.wav", "/r/new.wav"}, {"/r/Talk.WAV", "/r/new.wav"}, 1},
        {"repeats in one choice", {}, {"/r/a.wav", "/r/A.wav", "/r/a.wav"}, {"/r/a.wav"}, 1},
        {"same name, other folders", {"/one/a.wav"}, {"/two/a.wav"}, {"/one/a.wav", "/two/a.wav"}, 1},
        {"nothing chosen", {"/r/a.wav"}, {}, {"/r/a.wav"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // add_batch_files edits the list in place, so each case works on a copy.
        Paths files = c.listed;
        EXPECT_EQ(add_batch_files(files, c.chosen), c.added);
        EXPECT_EQ(files, c.expected);
    }
}

TEST(BatchFilesTest, TwoHundredFilesAddedTwiceStayTwoHundred) {
    Paths chosen;
    for (int i = 0; i < 200; ++i) chosen.push_back("/rec/take " + std::to_string(i) + ".wav");
    Paths files;
    EXPECT_EQ(add_batch_files(files, chosen), 200u);
    // Upper-casing changes folder, name and extension alike, "/rec/take 0.wav" to "/REC/TAKE
    // 0.WAV", and none of the 200 may join again.
    Paths shouted;
    for (const auto& path : chosen) {
        std::string upper = path.string();
        // std::toupper is undefined for negative values other than EOF, so the char is made
        // unsigned first.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        shouted.push_back(upper);
    }
    EXPECT_EQ(add_batch_files(files, shouted), 0u);
    EXPECT_EQ(files, chosen);
}

TEST(BatchFilesTest, RemovingTakesOutTheChosenRowsAndKeepsTheOrder) {
    Paths files = {"/a", "/b", "/c", "/d"};
    // Rows 3 and 1 go, which are /d and /b. The repeated 1 counts once, and 9 and -1 match no row,
    // so the result is 2 rather than 5.
    EXPECT_EQ(remove_batch_files(files, {3, 1, 1, 9, -1}), 2u);
    EXPECT_THAT(files, ElementsAre("/a", "/c"));
    EXPECT_EQ(remove_batch_files(files, {}), 0u);
    EXPECT_THAT(files, ElementsAre("/a", "/c"));
}

TEST(BatchFilesTest, MissingFilesAreNamedInListOrder) {
    testing::TempDir dir;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // check.
    std::ofstream(dir / "here.wav") << "x";
    // A folder stands at this path, and it must still be reported as missing.
    std::filesystem::create_directories(dir / "folder.wav");
    const Paths files = {dir / "gone.wav", dir / "here.wav", dir / "folder.wav"};
    const Paths missing = missing_batch_files(files);
    EXPECT_EQ(missing, (Paths{dir / "gone.wav", dir / "folder.wav"}));
    EXPECT_EQ(missing_batch_files_message(missing),
              "Remove or replace missing batch files: gone.wav, folder.wav.");
}

TEST(BatchFilesTest, MessagesCountInTheRightNumber) {
    EXPECT_EQ(batch_ready_message(3), "3 files are ready for batch processing.");
    EXPECT_EQ(batch_ready_message(1), "1 file is ready for batch processing.");
    // The noun follows the number removed and the verb the number left, so 2 and 1 give "files"
    // with "remains".
    EXPECT_EQ(batch_removed_message(2, 1), "Removed 2 batch files. 1 remains.");
    EXPECT_EQ(batch_removed_message(1, 0), "Removed 1 batch file. 0 remain.");
    EXPECT_EQ(batch_upload_description(3), "3 batch files, each as a separate production");
    EXPECT_EQ(batch_upload_description(1), "1 batch file, each as a separate production");
}

}  // namespace
}  // namespace tarnwick
