/*
 * Checks how settings are stored in a JSON preferences file and read back, how the start folder
 * for input is picked, and how a name from a service becomes a free path in an output folder. Each
 * test gets a fresh fixture with temporary locations, changes files directly through write_file,
 * and compares what the functions under test return or leave on disk. The later fixtures inherit
 * those locations and add folders and files of their own. Several tests are sequences in which a
 * step relies on the file left by the step before.
 */
#include "settings/preferences.h"

#include <gtest/gtest.h>

#include "settings/data_test_support.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using tarnwick::testing::read_file;
using tarnwick::testing::TempDataLocations;
using tarnwick::testing::write_file;

namespace tarnwick {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    TempDataLocations data;
    // Refers into `data`, so it has to stay declared after it: members are initialised in
    // declaration order.
    const fs::path& file = data.locations.preferences_file;
};

TEST_F(PreferencesTest, SavesWriteTheExactFileFormat) {
    save_output_folder("/srv/first");
    // Two-space indentation and the missing newline at the end belong to the format, so the whole
    // text is compared.
    EXPECT_EQ(read_file(file), "{\n  \"output_folder\": \"/srv/first\"\n}");

    const std::string non_ascii = "/home/j\u00fcrgen/Aufnahmen \U0001F399";
    save_preference("last_input_folder", non_ascii);
    save_output_folder("/srv/second");
    // The file is pure ASCII: U+00FC becomes one escape, while U+1F399 lies above U+FFFF and needs
    // the surrogate pair d83c, df99. `output_folder` was saved last but stays first, because
    // replacing a member does not move it.
    EXPECT_EQ(read_file(file),
              "{\n"
              "  \"output_folder\": \"/srv/second\",\n"
              "  \"last_input_folder\": \"/home/j\\u00fcrgen/Aufnahmen \\ud83c\\udf99\"\n"
              "}");

    EXPECT_EQ(load_preferences()["last_input_folder"], non_ascii);
    save_output_folder(non_ascii);
    EXPECT_EQ(load_output_folder(), fs::path(non_ascii));
}

TEST_F(PreferencesTest, UnknownMembersAndOrderAreKept) {
    write_file(file, R"({"zeta": [1, {"b": true}], "output_folder": "/a", "alpha": null, "n": 2.5})");
    save_output_folder("/b");
    save_preference("last_input_folder", "/c");
    // `output_folder` is replaced in its old second place, while `last_input_folder` did not exist
    // and goes to the end. The other members keep their values, and only their layout changes.
    EXPECT_EQ(read_file(file),
              "{\n"
              "  \"zeta\": [\n"
              "    1,\n"
              "    {\n"
              "      \"b\": true\n"
              "    }\n"
              "  ],\n"
              "  \"output_folder\": \"/b\",\n"
              "  \"alpha\": null,\n"
              "  \"n\": 2.5,\n"
              "  \"last_input_folder\": \"/c\"\n"
              "}");
}

TEST_F(PreferencesTest, UnusableFilesReadAsEmptyAndAreReplacedByTheNextSave) {
    // Some texts are broken JSON; others, such as 42 or the array, are valid JSON but not an
    // object. The last one needs its explicit length of 24, because a string built from the
    // literal alone would end at the embedded zero byte.
    const std::string contents[] = {
        "",
        "not json",
        "[\"output_folder\", \"/x\"]",
        "42",
        "\"text\"",
        "{\"output_folder\": \"/x\"",            // cut short
        "{\"output_folder\": \"/caf\xe9\"}",     // Latin-1, not UTF-8
        "{\"output_folder\": \"/x\"} trailing",  // more than one value
        std::string("{\"output_folder\": \"/x\0\"}", 24),
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        write_file(file, content);
        EXPECT_EQ(load_preferences(), ordered_json::object());
        EXPECT_EQ(load_output_folder(), data.locations.default_output_folder);
        save_preference("last_input_folder", "/y");
        // Nothing is salvaged from the old text: `output_folder` is legible in several of the
        // contents, yet it must not reappear.
        EXPECT_EQ(read_file(file), "{\n  \"last_input_folder\": \"/y\"\n}");
    }
}

TEST_F(PreferencesTest, ReadingCreatesNothing) {
    EXPECT_EQ(load_preferences(), ordered_json::object());
    EXPECT_EQ(load_output_folder(), data.locations.default_output_folder);
    // A default-constructed JSON value is null, so this takes the fallback route, which must not
    // create a folder either.
    input_start_folder(ordered_json());
    EXPECT_FALSE(fs::exists(data.locations.data_folder));
    EXPECT_FALSE(fs::exists(data.locations.default_output_folder));
}

TEST_F(PreferencesTest, UnusableOutputFolderValuesGiveTheDefault) {
    // Each text is spliced in as raw JSON, so the file stays a valid object and only the member's
    // value is unusable: an empty string or a type other than string.
    const std::string values[] = {R"("")", "null", "7", "true", "[\"/x\"]", R"({"path": "/x"})"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        write_file(file, "{\"output_folder\": " + value + "}");
        EXPECT_EQ(load_output_folder(), data.locations.default_output_folder);
    }
}

TEST_F(PreferencesTest, MissingOutputFolderIsUsedUnchanged) {
    // Unlike the input start folder, which falls back when the stored folder is gone, an output
    // folder is returned even if it does not exist, and neither saving nor loading creates it.
    save_output_folder(data.temp / "not-yet-there");
    EXPECT_EQ(load_output_folder(), data.temp / "not-yet-there");
    EXPECT_FALSE(fs::exists(data.temp / "not-yet-there"));
}

TEST_F(PreferencesTest, FailedSavesReachTheCallerAndChangeNothing) {
    // The data folder cannot be created: a file is in the way.
    write_file(data.locations.data_folder.parent_path(), "a file");
    EXPECT_THROW(save_output_folder("/x"), std::system_error);

    // The preferences file cannot be replaced: a folder has its name.
    fs::remove(data.locations.data_folder.parent_path());
    // This also creates the data folder, so the save gets past that step and fails only on the
    // file's own name.
    fs::create_directories(file);
    EXPECT_THROW(save_output_folder("/x"), std::system_error);
    EXPECT_EQ(load_preferences(), ordered_json::object());
    // Clears the name for the next save; fs::remove deletes a folder only when it is empty.
    fs::remove(file);

    // A text that is not UTF-8 cannot be stored; the file keeps its content.
    save_output_folder("/kept");
    EXPECT_THROW(save_output_folder("/caf\xe9"), std::system_error);
    EXPECT_EQ(read_file(file), "{\n  \"output_folder\": \"/kept\"\n}");
    // The one entry is the preferences file. The count would also catch a leftover in this folder
    // from the failed replacement above, not just from the rejected text.
    EXPECT_EQ(std::distance(fs::directory_iterator(data.locations.data_folder), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(PreferencesTest, NumbersTheProgramDoesNotUseAreWrittenBackExactly) {
    write_file(file, R"({"big": 123456789012345678901234567890, "huge": 1e400, "spelt": 1.50, "zero": -0,)"
                     R"( "list": [1E2, 7], "output_folder": "/a"})");
    EXPECT_EQ(load_output_folder(), "/a") << "an overlarge number does not make the file unusable";
    // 1e400 is beyond the range of a double, so the loaded value is null. The save below must
    // still write 1e400, so it cannot simply write out the values that loading gives.
    EXPECT_TRUE(load_preferences()["huge"].is_null());
    EXPECT_EQ(load_preferences()["spelt"], 1.5);
    save_output_folder("/b");
    // Spelling counts as well as value: 1.50 must not become 1.5, nor 1E2 become 100.0, and -0
    // keeps its sign.
    EXPECT_EQ(read_file(file),
              "{\n"
              "  \"big\": 123456789012345678901234567890,\n"
              "  \"huge\": 1e400,\n"
              "  \"spelt\": 1.50,\n"
              "  \"zero\": -0,\n"
              "  \"list\": [\n"
              "    1E2,\n"
              "    7\n"
              "  ],\n"
              "  \"output_folder\": \"/b\"\n"
              "}");
    // Text that only looks like a number stays unusable JSON.
    write_file(file, R"({"output_folder": "/a", "n": 01})");
    // JSON forbids a leading zero, and one bad number makes the whole file unusable, including the
    // valid `output_folder` before it.
    EXPECT_EQ(load_preferences(), ordered_json::object());
}

TEST_F(PreferencesTest, ALinkedFileIsWrittenThroughTheLinkWithItsPermissionsKept) {
    fs::create_directories(data.locations.data_folder);
    const fs::path target = data.temp / "dotfiles" / "tarnwick-settings.json";
    fs::create_directories(target.parent_path());
    write_file(target, R"({"keep": true})");
    // Set explicitly so that the umask has no say, and different from the 0600 a newly created
    // preferences file gets, so a save that applied its default would show.
    fs::permissions(target, fs::perms(0644));
    fs::create_symlink(target, file);

    save_output_folder("/linked");

    // symlink_status looks at the link itself. A save that renamed a new file over this path would
    // leave a regular file here and the target unchanged.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(read_file(target), "{\n  \"keep\": true,\n  \"output_folder\": \"/linked\"\n}");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

TEST_F(PreferencesTest, TheDataFolderIsPrivateAndFolderErrorsAreSentences) {
    save_output_folder("/x");
    // The mask drops the set-user-ID, set-group-ID and sticky bits, leaving just the access bits
    // to compare.
    EXPECT_EQ(fs::status(data.locations.data_folder).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));

    fs::remove_all(data.locations.data_folder);
    const fs::path blocker = data.locations.data_folder.parent_path();
    fs::remove_all(blocker);
    write_file(blocker, "a file");
    // The exact message matters here, so the exception is caught by hand; without FAIL, a save
    // that succeeded would pass unnoticed.
    try {
        save_output_folder("/x");
        FAIL() << "the save should fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Could not create the folder " + blocker.string() + ": Not a directory.");
    }
}

class InputStartFolderTest : public PreferencesTest {
protected:
    // These initialisers may use `data` because the base class part of the fixture is built first.
    fs::path existing = data.temp / "recordings";
    fs::path documents = data.locations.documents_folder;
    fs::path home = data.locations.home_folder;

    void SetUp() override {
        fs::create_directories(existing);
        write_file(data.temp / "a-file.wav", "RIFF");
    }
};

TEST_F(InputStartFolderTest, ValueOrFallback) {
    struct Case {
        const char* what;
        ordered_json value;
        bool value_used;
    };
    const Case cases[] = {
        {"existing absolute folder", existing.string(), true},
        {"removed folder", (data.temp / "removed").string(), false},
        {"relative path", "recordings", false},
        {"dot", ".", false},
        {"empty text", "", false},
        {"a file, not a folder", (data.temp / "a-file.wav").string(), false},
        {"number", 12, false},
        {"null", nullptr, false},
        {"object", {{"path", existing.string()}}, false},
    };
    // Runs every case with the documents folder present and then absent, since the fallback is
    // that folder if it exists and the home folder otherwise.
    for (bool with_documents : {true, false}) {
        if (with_documents) {
            fs::create_directories(documents);
        } else {
            fs::remove(documents);
        }
        fs::path fallback = with_documents ? documents : home;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (with_documents ? " (with Documents)" : " (without Documents)"));
            EXPECT_EQ(input_start_folder(c.value), c.value_used ? existing : fallback);
            // The overload for paths must agree with the one for JSON; the number, null and object
            // cases have no path form and are skipped.
            if (c.value.is_string()) {
                EXPECT_EQ(input_start_folder(fs::path(c.value.get<std::string>())),
                          c.value_used ? existing : fallback);
            }
        }
    }
}

class SafeOutputPathTest : public PreferencesTest {
protected:
    fs::path folder = data.temp / "outputs";

    // Fills the folder with names that count as taken. write_file comes first because it creates
    // the folder that the symbolic link needs.
    void SetUp() override {
        for (const char* name : {"episode.mp3", "episode (2).mp3", "archive.tar.gz", ".hidden", "output"}) {
            write_file(folder / name, "taken");
        }
        fs::create_directories(folder / "cover.png");  // a folder takes a name as well
        fs::create_symlink(data.temp / "nowhere", folder / "dangling.mp3");
    }
};

TEST_F(SafeOutputPathTest, NameIsFreeAndInsideTheFolder) {
    struct Case {
        std::string service_name;
        std::string expected;
    };
    // Both kinds of slash separate, and only the part after the last one counts. If that part is
    // empty, a dot name or holds a zero byte, "output" is used, which is taken and so gives
    // "output (2)". In the "evil" case the zero byte lies before the last slash and does no harm.
    // The number goes before the last extension only, and a leading dot starts no extension, hence
    // ".hidden (2)".
    const Case cases[] = {
        {"new.mp3", "new.mp3"},
        {"episode.mp3", "episode (3).mp3"},
        {"archive.tar.gz", "archive.tar (2).gz"},
        {".hidden", ".hidden (2)"},
        {"cover.png", "cover (2).png"},
        {"dangling.mp3", "dangling (2).mp3"},
        {"..\\notes\\x.txt", "x.txt"},
        {"../../etc/passwd", "passwd"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\me\\song.wav", "song.wav"},
        {"sub/dir/", "output (2)"},
        {"", "output (2)"},
        {".", "output (2)"},
        {"..", "output (2)"},
        {"a/..", "output (2)"},
        {"a\\.", "output (2)"},
        {std::string("evil\0/../x.mp3", 14), "x.mp3"},
        {std::string("../x\0", 5), "output (2)"},
        {"take.", "take."},
        {"notes. final", "notes. final"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service_name);
        fs::path result = safe_output_path(folder, c.service_name);
        EXPECT_EQ(result, folder / c.expected);
        EXPECT_EQ(result.parent_path(), folder);
        // symlink_status is needed because fs::exists on the path follows links and would report a
        // dangling link's name as free.
        EXPECT_FALSE(fs::exists(fs::symlink_status(result)));
    }
}

TEST_F(SafeOutputPathTest, LongNamesAreShortenedToFitTheFileSystem) {
    const std::string long_stem(300, 'a');
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";  // 300 bytes of two-byte characters
    std::string halves;
    for (int i = 0; i < 125; ++i) halves += "\xc3\xa9";
    struct Case {
        std::string service_name;
        std::string expected;
    };
    // The limit is 255 bytes, not characters: 251 plus ".mp3" fills it. With two-byte characters
    // 251 would split one, so 125 of them (250 bytes) remain. Directory parts are dropped before
    // the length is measured.
    const Case cases[] = {
        {long_stem + ".mp3", std::string(251, 'a') + ".mp3"},
        {"../../" + std::string(300, 'b') + ".mp3", std::string(251, 'b') + ".mp3"},
        {accented + ".mp3", halves + ".mp3"},
        {"x." + long_stem, "x." + std::string(253, 'a')},  // no extension can be that long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service_name);
        EXPECT_EQ(safe_file_name(c.service_name), c.expected);
        const fs::path first = safe_output_path(folder, c.service_name);
        EXPECT_EQ(first, folder / c.expected);
        write_file(first, "x");  // the file system takes the name
        EXPECT_TRUE(fs::exists(first));
    }
    // Taken: the number and the extension still fit.
    const fs::path second = safe_output_path(folder, long_stem + ".mp3");
    // The number takes its room from the stem: 247 bytes plus the 8 of " (2).mp3" make 255 again.
    EXPECT_EQ(second, folder / (std::string(247, 'a') + " (2).mp3"));
    write_file(second, "x");
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(safe_file_name("../../escape.mp3"), "escape.mp3");
    EXPECT_EQ(safe_file_name("/etc/abs.mp3"), "abs.mp3");
}

TEST_F(SafeOutputPathTest, NumbersCountUpPastEveryTakenName) {
    // Each round occupies the name it was given, so five rounds create "take.wav" and then (2) to
    // (5).
    for (int i = 0; i < 5; ++i) {
        fs::path next = safe_output_path(folder, "take.wav");
        write_file(next, "x");
    }
    EXPECT_TRUE(fs::exists(folder / "take (5).wav"));
    EXPECT_EQ(safe_output_path(folder, "take.wav"), folder / "take (6).wav");
    // A trailing dot is part of the name, so "take." is free beside "take.wav"; once taken, the
    // number goes before the dot.
    EXPECT_EQ(safe_output_path(folder, "take."), folder / "take.");
    write_file(folder / "take.", "x");
    EXPECT_EQ(safe_output_path(folder, "take."), folder / "take (2).");
}

}  // namespace
}  // namespace tarnwick
