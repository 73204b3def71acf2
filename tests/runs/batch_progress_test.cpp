// What a batch run says while it goes on: its events and its state line.
#include "runs/batch_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

// Only a count of exactly 1 takes the singular; 0 reads "0 outputs", like 3.
TEST(BatchProgressTest, EventsNameTheFileAndCountOutputs) {
    EXPECT_EQ(batch_file_message(2, 5, "beta.wav"), "Batch file 2 of 5: beta.wav.");
    EXPECT_EQ(batch_processing_message("beta.wav"), "beta.wav is processing at Auphonic.");
    EXPECT_EQ(batch_finished_message("beta.wav", 1), "beta.wav finished; 1 output saved.");
    EXPECT_EQ(batch_finished_message("beta.wav", 3), "beta.wav finished; 3 outputs saved.");
    EXPECT_EQ(batch_finished_message("beta.wav", 0), "beta.wav finished; 0 outputs saved.");
    // The reason's own full stop is not doubled; one without keeps its text.
    EXPECT_EQ(batch_failed_message("beta.wav", "Bad title."),
              "beta.wav failed: Bad title. Continuing with the others.");
    EXPECT_EQ(batch_failed_message("beta.wav", "Production failed with status Error"),
              "beta.wav failed: Production failed with status Error. Continuing with the others.");
}

// The line is built from up to three sentences: the upload, the productions at the service, and a
// download if one is running. A cancel replaces the second with "Stopping 2 productions at
// Auphonic."
TEST(BatchProgressTest, TheStateLineSaysWhatUploadsAndHowManyProcess) {
    struct Case {
        std::string name;
        // Filled by position in the rows below: files in the batch, place of the current file
        // counted from 1, its name, whether it waits, how many are processing, whether the run is
        // stopping, and the file being downloaded. A field added in the middle would shift the
        // rows.
        BatchState state;
        std::string expected;
    };
    // An empty name means there is none: the upload sentence turns into "No file is uploading."
    // and the download sentence is left out.
    const std::vector<Case> cases = {
        {"first upload",
         {5, 1, "alpha.wav", false, 0, false, ""},
         "Uploading alpha.wav, file 1 of 5. 0 files processing at Auphonic."},
        {"upload beside processing",
         {5, 3, "gamma.wav", false, 2, false, ""},
         "Uploading gamma.wav, file 3 of 5. 2 files processing at Auphonic."},
        {"at the limit",
         {6, 5, "epsilon.wav", true, 4, false, ""},
         "Waiting for a production to finish before uploading epsilon.wav, file 5 of 6. 4 files processing "
         "at "
         "Auphonic."},
        {"a download beside an upload",
         {5, 4, "delta.wav", false, 1, false, "alpha.wav"},
         "Uploading delta.wav, file 4 of 5. 1 file processing at Auphonic. Downloading the outputs of "
         "alpha.wav."},
        {"uploads over",
         {5, 0, "", false, 1, false, ""},
         "No file is uploading. 1 file processing at Auphonic."},
        {"stopping after a cancel",
         {5, 0, "", false, 2, true, ""},
         "No file is uploading. Stopping 2 productions at Auphonic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batch_state_line(c.state), c.expected);
    }
}

}  // namespace
}  // namespace tarnwick
