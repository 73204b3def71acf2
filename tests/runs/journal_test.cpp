/*
 * Proves what the journal of unfinished productions and batches keeps on disk by writing through
 * one Journal object and reading the same path through another. Changes go in by record, advance,
 * settle and the batch calls, and a fresh Journal then shows what a restarted program would find.
 * Later tests press on the edges: two programs on one file, damaged text, a path that cannot be
 * written, several threads, and a child process killed in the middle of its writes.
 */
#include "runs/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <thread>

#include "settings/data_test_support.h"
#include "settings/preferences.h"
#include "support/files.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tarnwick::testing::read_file;
using tarnwick::testing::TempDataLocations;
using tarnwick::testing::write_file;

namespace tarnwick {
namespace {

class JournalTest : public ::testing::Test {
protected:
    TempDataLocations data;
    // Must stay below data: members are built in the order they are declared, so the path is asked
    // for only once the temporary locations exist.
    fs::path file = journal_file();

    // The title is built from the uuid, so two calls with the same arguments compare equal and
    // entries of different uuids differ in more than one member.
    JournalEntry entry(const std::string& uuid, JournalState state = JournalState::created) {
        // A title and a folder outside ASCII: both are kept as UTF-8.
        return {uuid,    "Caf\xC3\xA9 " + uuid,
                "Batch", data.temp / "Ausgaben f\xC3\xBCr \xE7\x94\xB0\xE4\xB8\xAD",
                state,   std::nullopt};
    }

    // Results are left unset here. Tests that compare a journal's batch fill in one slot for each
    // file, with nullopt for a file not finished.
    JournalBatch three_files() {
        JournalBatch batch;
        batch.files = {data.temp / "one.wav", data.temp / "two.wav", data.temp / "three.wav"};
        batch.preset_uuid = "preset-1";
        batch.algorithms = {{"leveler", true}, {"loudnesstarget", -16}};
        batch.output = json{{"format", "mp3"}, {"bitrate", "128"}};
        batch.output_folder = data.temp / "outputs";
        return batch;
    }
    // One output could not be saved, yet the leading flag is false: a file counts as completed
    // even when part of its outputs is missing.
    static JournalFileResult completed_two() {
        return {false, "", {"/out/two.mp3", "/out/two (1).flac"}, {"two.opus: The disk is full."}};
    }
    static JournalFileResult failed_three() { return {true, "The audio could not be decoded.", {}, {}}; }
};

TEST_F(JournalTest, EntriesAndTheBatchOutliveTheProgram) {
    {
        Journal journal(file);
        journal.record(entry("a"));
        journal.record(entry("b"));
        journal.advance("a", JournalState::started);
        journal.record(entry("b", JournalState::uploaded));  // replaces, keeps the order
        journal.begin_batch(three_files());
        journal.finish_batch_file(1, completed_two());
        journal.finish_batch_file(2, failed_three());
        EXPECT_EQ(journal.last_save_error(), "");
    }
    // The writing object is gone by now, so what is seen here can only come from the file.
    const Journal again(file);
    EXPECT_EQ(again.entries(), (std::vector<JournalEntry>{entry("a", JournalState::started),
                                                          entry("b", JournalState::uploaded)}));
    JournalBatch expected = three_files();
    expected.results = {std::nullopt, completed_two(), failed_three()};
    ASSERT_TRUE(again.batch().has_value());
    EXPECT_EQ(*again.batch(), expected);
    // File 0 got no result above, so of indexes 0, 1 and 2 it is the one left to do.
    EXPECT_EQ(again.batch()->remaining(), std::vector<fs::path>{data.temp / "one.wav"});

    // The journal is readable and writable by its owner alone. The mask 0777 drops the file type
    // bits that st_mode also carries.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JournalTest, WhatIsFinishedWithLeaves) {
    Journal journal(file);
    journal.record(entry("a"));
    journal.record(entry("b"));
    journal.forget("a");
    // Unknown uuids change nothing; advancing one must not create an entry either, which the
    // reread below confirms by finding only b.
    journal.forget("unknown");
    journal.advance("unknown", JournalState::started);
    journal.begin_batch(three_files());
    // Index 7 lies beyond the three files and must be ignored. Files 0 and 2 are then done, and
    // file 1 still holds the batch open.
    for (std::size_t index : {0u, 2u, 7u}) journal.finish_batch_file(index, failed_three());
    EXPECT_TRUE(journal.batch().has_value());
    journal.finish_batch_file(1, completed_two());
    EXPECT_FALSE(journal.batch().has_value()) << "a batch whose files are all done leaves";

    const Journal again(file);
    EXPECT_EQ(again.entries(), std::vector<JournalEntry>{entry("b")});
    EXPECT_FALSE(again.batch().has_value());
    // Only what the journal is for: no key, no recording's content.
    const json written = json::parse(read_file(file));
    // Five members in total and the five names below together allow no other. An entry of no batch
    // therefore writes no batch_file member.
    EXPECT_EQ(written["productions"][0].size(), 5u);
    for (const char* member : {"uuid", "title", "section", "output_folder", "state"})
        EXPECT_TRUE(written["productions"][0].contains(member)) << member;
}

// The window program and tarnwick-cli at once, each with its own journal
// object on the same file: neither's save drops what the other added or
// brings back what the other finished with, and a batch is the one the
// program that last changed it wrote.
TEST_F(JournalTest, TwoProgramsAtOnceKeepEachOthersProductions) {
    Journal window(file);
    window.record(entry("w1"));
    Journal cli(file);
    cli.record(entry("c1"));
    cli.begin_batch(three_files());
    // The window's object has not seen c1 or the batch, which were saved after it was opened, so
    // this save has to take them over from the file.
    window.record(entry("w2"));
    window.forget("w1");
    cli.forget("c1");
    cli.record(entry("c2"));

    const Journal read(file);
    EXPECT_EQ(read.entries(), (std::vector<JournalEntry>{entry("c2"), entry("w2")}));
    ASSERT_TRUE(read.batch().has_value()) << "the window's saves keep the batch it never changed";
    EXPECT_EQ(read.batch()->files, three_files().files);
    // The window never began a batch; it learnt of this one from the file while saving its own
    // entries.
    EXPECT_TRUE(window.batch().has_value());

    cli.end_batch();
    // The window still held the batch in memory just before, so writing that copy back would
    // revive what the cli ended.
    window.record(entry("w3"));
    EXPECT_FALSE(Journal(file).batch().has_value());
}

// A batch's productions carry their file: settling one finishes the file in
// the same save, and a file still at the service is not sent again.
TEST_F(JournalTest, SettlingABatchProductionFinishesItsFileAndFilesInFlightAreNotSentAgain) {
    {
        Journal journal(file);
        journal.begin_batch(three_files());
        // Tied to two.wav, index 1 of the batch, and already started at the service.
        JournalEntry second = entry("second", JournalState::started);
        second.batch_file = 1;
        journal.record(second);
        journal.record(entry("alone"));
        // File 1 has no result yet but has a production in flight, so only 0 and 2 are offered.
        EXPECT_EQ(journal.batch_files_to_send(), (std::vector<std::size_t>{0, 2}));
    }
    Journal journal(file);
    ASSERT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(journal.entries()[0].batch_file, std::optional<std::size_t>(1));
    journal.settle("second", completed_two());
    journal.settle("alone", failed_three());  // of no batch: only leaves
    EXPECT_TRUE(journal.entries().empty());
    ASSERT_TRUE(journal.batch().has_value());
    EXPECT_EQ(journal.batch()->results[1], completed_two());
    // Same list as before for another reason: file 1 now has a result instead of a production in
    // flight.
    EXPECT_EQ(journal.batch_files_to_send(), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(Journal(file).batch(), journal.batch());

    // A new batch replaces the old one; the old one's productions stay, of no batch.
    JournalEntry third = entry("third", JournalState::started);
    third.batch_file = 2;
    journal.record(third);
    journal.begin_batch(three_files());
    // A link left at 2 would point into the new batch and wrongly hold back its third file in the
    // next check.
    EXPECT_EQ(journal.entries()[0].batch_file, std::nullopt);
    EXPECT_EQ(journal.batch_files_to_send(), (std::vector<std::size_t>{0, 1, 2}));
    journal.end_batch();
    EXPECT_EQ(journal.batch_files_to_send(), std::vector<std::size_t>{});
}

TEST_F(JournalTest, UnreadableFilesGiveAnEmptyJournalAndDamagedOnesAreKeptAside) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t entries;
        bool kept_aside;
    };
    // Text that is no JSON object is moved aside whole. Inside a readable object bad entries are
    // skipped one by one: of the four below only y remains, even without a title or folder.
    const Case cases[] = {
        {"no file", "", 0, false},
        {"cut short", "{\"version\": 1, \"productions\": [{\"uuid\": \"a\"", 0, true},
        {"not an object", "[1, 2]", 0, true},
        {"entries without a uuid or with an unknown state",
         R"({"productions": [{"uuid": "", "state": "created"}, {"uuid": "x", "state": "lost"},
                              {"uuid": "y", "state": "started"}, 7]})",
         1, false},
        {"a batch without files", R"({"productions": [], "batch": {"files": []}})", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the journal and a .damaged copy left by the case before, which would otherwise
        // satisfy or spoil the last check.
        fs::remove_all(file.parent_path());
        if (!c.text.empty()) write_file(file, c.text);
        const Journal journal(file);
        EXPECT_EQ(journal.entries().size(), c.entries);
        EXPECT_FALSE(journal.batch().has_value());
        // The path is copied first because += changes its left side, and file is needed unchanged
        // by the next case.
        EXPECT_EQ(fs::exists(fs::path(file) += ".damaged"), c.kept_aside);
    }
}

TEST_F(JournalTest, AFailedSaveIsReportedAndTheRunGoesOn) {
    // A plain file stands where the journal's folder would have to be, so no folder can be made
    // and the save must fail.
    write_file(data.temp / "not-a-folder", "a file");
    Journal journal(data.temp / "not-a-folder" / "journal.json");
    journal.record(entry("a"));
    EXPECT_NE(journal.last_save_error(), "");
    EXPECT_EQ(journal.entries(), std::vector<JournalEntry>{entry("a")});
}

TEST_F(JournalTest, ThreadsMayWriteAtOnce) {
    Journal journal(file);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&journal, this, t] {
            // Uuids run from 0-0 to 3-19 without a repeat, so nothing is replaced and 4 times 20
            // gives the 80 expected below.
            for (int i = 0; i < 20; ++i) journal.record(entry(std::to_string(t) + "-" + std::to_string(i)));
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(journal.entries().size(), 80u);
    EXPECT_EQ(Journal(file).entries().size(), 80u);
}

// A writer killed at random moments never leaves the journal or the settings
// file unreadable: each is the old or the new whole file.
TEST_F(JournalTest, AKillAtAnyMomentLeavesWholeFiles) {
    std::mt19937 random(20261217);
    // A delay near zero can kill the child before either file exists, which is why both checks
    // below first ask whether the file is there.
    std::uniform_int_distribution<int> delay_us(0, 3000);
    const std::string padding(65536, 'x');  // big enough that a write takes several calls
    for (int round = 0; round < 300; ++round) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            Journal journal(file);
            for (int version = 0;; ++version) {
                // The same uuid each time, so a whole journal holds exactly one entry, whichever
                // version was saved last.
                journal.record({"only", "version " + std::to_string(version) + padding, "Batch", "/o",
                                JournalState::started, std::nullopt});
                // An exception must not carry the child back into the test runner. Exit code 3 is
                // no signal, so the parent's WIFSIGNALED check then fails the round.
                try {
                    save_preference("kill_test", "version " + std::to_string(version) + padding);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        if (fs::exists(file)) {
            const Journal journal(file);
            // Opening a damaged journal would have moved it aside, so the absence of that copy
            // shows the text was whole.
            ASSERT_FALSE(fs::exists(fs::path(file) += ".damaged")) << "round " << round;
            ASSERT_EQ(journal.entries().size(), 1u) << "round " << round;
            EXPECT_EQ(journal.entries()[0].title.rfind("version ", 0), 0u);
        }
        if (fs::exists(data.locations.preferences_file)) {
            // With exceptions turned off, broken text yields a discarded value that is not an
            // object, and the failure is reported with its round.
            const json settings = json::parse(read_file(data.locations.preferences_file), nullptr, false);
            ASSERT_TRUE(settings.is_object()) << "round " << round;
            ASSERT_TRUE(settings["kill_test"].is_string()) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace tarnwick
