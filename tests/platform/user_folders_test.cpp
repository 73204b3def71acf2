/*
 * Checks how the home, data, documents and downloads folders are worked out from environment
 * variables, the password database and a user-dirs.dirs file. The fixture points HOME and
 * XDG_CONFIG_HOME into a temporary folder and starts without the other variables. Tests then
 * override a variable or write the file to see which source wins. The last test stands apart and
 * looks at the path of the running program.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;

namespace tarnwick::platform {
namespace {

class UserFoldersTest : public ::testing::Test {
protected:
    void write_user_dirs(const std::string& text) {
        fs::create_directories(temp / "config");
        std::ofstream(temp / "config" / "user-dirs.dirs") << text;
    }

    // Must stay above the overrides: members are initialised in declaration order, and two of the
    // initialisers below build their paths from it.
    TempDir temp;
    ScopedEnv home{"HOME", (temp / "home").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (temp / "config").c_str()};
    ScopedEnv data{"XDG_DATA_HOME", nullptr};
    ScopedEnv documents{"XDG_DOCUMENTS_DIR", nullptr};
    ScopedEnv downloads{"XDG_DOWNLOAD_DIR", nullptr};
};

TEST_F(UserFoldersTest, HomeFolderComesFromHomeElseThePasswordDatabase) {
    EXPECT_EQ(home_folder(), temp / "home");

    // An empty HOME counts as no HOME, so the answer must come from the password entry.
    ScopedEnv empty_home("HOME", "");
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(home_folder(), fs::path(entry->pw_dir));
}

TEST_F(UserFoldersTest, UserDataHomeFollowsXdgDataHomeWhenAbsolute) {
    EXPECT_EQ(user_data_home(), temp / "home" / ".local" / "share");
    {
        ScopedEnv set("XDG_DATA_HOME", (temp / "xdg-data").c_str());
        EXPECT_EQ(user_data_home(), temp / "xdg-data");
    }
    {
        // A relative value is ignored and not resolved against the working directory, so the
        // default under HOME comes back.
        ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(user_data_home(), temp / "home" / ".local" / "share");
    }
}

TEST_F(UserFoldersTest, WithoutUserDirsTheConventionalFoldersAreUsed) {
    EXPECT_EQ(documents_folder(), temp / "home" / "Documents");
    EXPECT_EQ(downloads_folder(), temp / "home" / "Downloads");
}

TEST_F(UserFoldersTest, UserDirsFileNamesTheFolders) {
    struct Case {
        std::string file;
        fs::path documents;
        fs::path downloads;
    };
    const fs::path home_dir = temp / "home";
    // Beyond the plain first case, the entries cover a trailing slash that is dropped, a bare
    // $HOME, spaces around the equals sign with escaped quotes, a longer variable name that must
    // not match, and a missing closing quote. A folder with no usable line falls back to its
    // conventional name.
    const Case cases[] = {
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
         home_dir / "Dokumente", home_dir / "Téléchargements"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n", "/srv/docs", home_dir},
        {"  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"\n", home_dir / "My \"Docs\"",
         home_dir / "Downloads"},
        // The last assignment wins, as in a shell; unusable values are skipped.
        {"XDG_DOWNLOAD_DIR=\"$HOME/first\"\nXDG_DOWNLOAD_DIR=\"$HOME/second\"\n"
         "XDG_DOCUMENTS_DIR=\"relative\"\nXDG_DOCUMENTS_DIRX=\"/wrong\"\n",
         home_dir / "Documents", home_dir / "second"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", home_dir / "Documents", home_dir / "Downloads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Opening the stream truncates the file, so nothing of the previous case remains. The
        // lookups must read it anew, as an answer kept from an earlier case would fail here.
        write_user_dirs(c.file);
        EXPECT_EQ(documents_folder(), c.documents);
        EXPECT_EQ(downloads_folder(), c.downloads);
    }
}

TEST_F(UserFoldersTest, EnvironmentVariableWinsOverUserDirsFile) {
    write_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n");
    ScopedEnv set("XDG_DOCUMENTS_DIR", (temp / "from-env").c_str());
    EXPECT_EQ(documents_folder(), temp / "from-env");
}

TEST_F(UserFoldersTest, UserDirsFileIsFoundInTheDefaultConfigFolder) {
    ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
    fs::create_directories(temp / "home" / ".config");
    std::ofstream(temp / "home" / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Laden\"\n";
    EXPECT_EQ(downloads_folder(), temp / "home" / "Laden");
}

TEST_F(UserFoldersTest, ExecutablePathIsTheRunningTestProgram) {
    fs::path path = executable_path();
    EXPECT_TRUE(path.is_absolute());
    // Tied to the name of the built test program; renaming that binary means changing this string.
    EXPECT_EQ(path.filename(), "user_folders_test");
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(path, fs::canonical(path));
}

}  // namespace
}  // namespace tarnwick::platform
