/*
 * Checks what the user is shown when a production completes and before an upload begins. The
 * completion tests build a production record as JSON, pass it with a folder to completion_view,
 * and compare the listed outputs, their display lines, the message and the two focus flags. The
 * record's output_files decide what is listed, while the local download and failure lists and the
 * warning text decide the wording and where the focus goes. The upload test compares complete
 * confirmation texts, so a change of wording has to be made here too.
 */
#include "runs/production_result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// The three sample outputs differ in which keys they have. A download_url is what gets an output
// listed; the name and the size are optional.
const json EPISODE = {
    {"filename", "episode.mp3"}, {"size_string", "12 MB"}, {"download_url", "https://h/d/1"}};
const json BARE = {{"download_url", "https://h/d/2"}};
const json UNPUBLISHED = {{"filename", "pending.flac"}, {"size_string", "3 MB"}};

TEST(CompletionView, ListsOnlyDownloadableOutputsWithTheirSizes) {
    const json record = {{"uuid", "u1"}, {"output_files", {EPISODE, UNPUBLISHED, BARE}}};
    const auto view = completion_view(record, "/home/ann/outputs");
    // UNPUBLISHED stands between the other two in the record, so this shows that it is dropped
    // without disturbing the order. The outputs are kept as whole JSON objects, and line i
    // describes output i.
    EXPECT_THAT(view.outputs, ElementsAre(EPISODE, BARE));
    // BARE has neither name nor size, so both parts of its line are fallback words.
    EXPECT_THAT(view.lines, ElementsAre("episode.mp3; 12 MB", "output; size unavailable"));
    EXPECT_EQ(view.message, "Loaded 2 outputs. Select one to download it.");
    EXPECT_FALSE(view.focus_status);
    EXPECT_TRUE(view.focus_outputs);
}

TEST(CompletionView, MessagesAndFocusFollowDownloadsFailuresAndWarnings) {
    struct Case {
        std::string name;
        json extra;
        std::string message;
        bool focus_status;
        bool focus_outputs;
    };
    const std::string saved_two = "Production complete. 2 outputs saved automatically in /out.";
    const std::string warning = " Auphonic returned a warning. Press Alt+J to read the production report.";
    // The status gets the focus when there is a failure or a warning that is not empty. The
    // outputs lose it only through a failure, so a warning alone sets both flags. The counts in
    // the message are the lengths of the two lists: one path and one failure read as "1 output"
    // each, two failures as "2 outputs".
    const std::vector<Case> cases = {
        {"all saved",
         {{"_local_downloads", {"/out/a.mp3", "/out/b.mp3"}}, {"_download_failures", json::array()}},
         saved_two,
         false,
         true},
        {"one failure",
         {{"_local_downloads", {"/out/a.mp3"}}, {"_download_failures", {"b.mp3: Download failed: reset"}}},
         "Production complete. 1 output saved automatically in /out. 1 output could not be downloaded; use "
         "Open "
         "status report for details. b.mp3: Download failed: reset",
         true,
         false},
        {"folder not created",
         {{"_local_downloads", json::array()},
          {"_download_failures", {"Could not create /out: Permission denied"}}},
         "Production complete. 0 outputs saved automatically in /out. 1 output could not be downloaded; use "
         "Open "
         "status report for details. Could not create /out: Permission denied",
         true,
         false},
        {"two failures joined",
         {{"_local_downloads", json::array()}, {"_download_failures", {"a: x.", "b: y."}}},
         "Production complete. 0 outputs saved automatically in /out. 2 outputs could not be downloaded; use "
         "Open "
         "status report for details. a: x. b: y.",
         true,
         false},
        {"warning without failures",
         {{"_local_downloads", {"/out/a.mp3", "/out/b.mp3"}}, {"warning_message", "Clipping."}},
         saved_two + warning,
         true,
         true},
        {"warning and failure",
         {{"_local_downloads", {"/out/a.mp3"}},
          {"_download_failures", {"b: z."}},
          {"warning_message", "Clip."}},
         "Production complete. 1 output saved automatically in /out. 1 output could not be downloaded; use "
         "Open "
         "status report for details. b: z." +
             warning,
         true,
         false},
        {"loaded with an empty warning",
         {{"warning_message", ""}},
         "Loaded 2 outputs. Select one to download it.",
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json record = {{"uuid", "u1"}, {"output_files", {EPISODE, BARE}}};
        // Merges the case's keys into the base record and leaves output_files alone, so two lines
        // are expected however many downloads were saved.
        record.update(c.extra);
        const auto view = completion_view(record, "/out");
        EXPECT_EQ(view.message, c.message);
        EXPECT_EQ(view.focus_status, c.focus_status);
        EXPECT_EQ(view.focus_outputs, c.focus_outputs);
        EXPECT_EQ(view.lines.size(), 2u);
    }
}

TEST(CompletionView, NoDownloadableOutputsFocusesTheStatus) {
    // Four ways to have nothing to offer: an output without an address, no output list, an empty
    // record, and a list of the wrong type. The last one also has _local_downloads, which must not
    // bring back the "saved automatically" wording.
    for (const json& record : {json{{"output_files", {UNPUBLISHED}}}, json{{"uuid", "u"}}, json::object(),
                               json{{"output_files", "garbage"}, {"_local_downloads", json::array()}}}) {
        SCOPED_TRACE(record.dump());
        const auto view = completion_view(record, "/out");
        EXPECT_TRUE(view.outputs.empty());
        // The explanation takes the place of the list's lines while outputs stays empty, so here a
        // line index is not a valid output index.
        EXPECT_THAT(view.lines,
                    ElementsAre("Production complete, but no downloadable outputs were returned."));
        EXPECT_EQ(view.message, "Production complete, but no downloadable outputs were returned.");
        EXPECT_TRUE(view.focus_status);
        EXPECT_FALSE(view.focus_outputs);
    }
}

TEST(UploadConfirmation, NamesWhatWillBeUploaded) {
    EXPECT_EQ(
        upload_confirmation_text("interview.wav"),
        "The app will upload interview.wav and any programme information or cover artwork you selected to "
        "Auphonic for online processing. Auphonic account credits may apply. Continue?");
    // Passing false leaves out the words about programme information and artwork; the call above,
    // without the argument, includes them.
    EXPECT_EQ(upload_confirmation_text("3 batch files, each as a separate production", false),
              "The app will upload 3 batch files, each as a separate production to Auphonic for online "
              "processing. Auphonic account credits may apply. Continue?");
    EXPECT_STREQ(UPLOAD_CONFIRMATION_CAPTION, "Confirm Auphonic upload");
}

}  // namespace
}  // namespace tarnwick
