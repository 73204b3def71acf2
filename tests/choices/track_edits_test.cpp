// The mix and processing edits of one or several tracks, the choice tables of
// the mix and final-mix dialogs, and what their selections stand for.
#include "choices/track_edits.h"

#include <gtest/gtest.h>

#include "choices/track_choices.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using F = ProcessingField;

// Builds a track whose file name comes from its identifier; an empty role or compressor and an
// absent gain leave that setting to the preset.
Track track(std::string identifier, std::string role, std::string compressor, std::optional<int> gain,
            json algorithms = json::object()) {
    return Track{identifier + ".wav",   identifier, std::move(role),
                 std::move(compressor), gain,       std::move(algorithms)};
}

// Selections hold entry indices in the order role, compression, gain; opened is what the dialog
// showed first and closing what was accepted. The rows are indices into tracks.
struct MixCase {
    std::string what;
    std::vector<Track> tracks;
    std::vector<std::size_t> rows;
    MixSelection opened;
    MixSelection closing;
    std::vector<Track> expected;
};

// Entry indices: Role 2 Foreground, 3 Background; Compression 2 Soft, 4 Hard;
// Track gain entry value + 31.
TEST(TrackEditsTest, MixDialogWritesEverythingForOneTrackAndOnlyChangedChoicesForSeveral) {
    // For one track all three fields are written, even when nothing was changed, so "hard" named
    // in algorithms moves to the compressor field, and values no entry shows give way to the
    // preset. For several tracks only differing choices are written: in the fourth case gain entry
    // 25 gives 25 - 31 = -6 to both, while their roles and compression stay as they were. Writing
    // a compressor removes the one in algorithms but leaves other keys, such as the leveler.
    const std::vector<MixCase> cases = {
        {"one track: OK without a change still writes all three fields",
         {track("a", "foreground", "", 3, json{{"compressor", "hard"}, {"denoise", true}})},
         {0},
         {2, 4, 34},
         {2, 4, 34},
         {track("a", "foreground", "hard", 3, json{{"denoise", true}})}},
        {"one track: choices set back to the preset defer to it",
         {track("a", "background", "soft", -6)},
         {0},
         {3, 2, 25},
         {0, 0, 0},
         {track("a", "", "", std::nullopt)}},
        {"one track: values no entry shows are replaced by what the dialog shows",
         {track("a", "sideways", "loud", 40)},
         {0},
         {0, 0, 0},
         {0, 0, 0},
         {track("a", "", "", std::nullopt)}},
        {"two tracks: only the changed gain reaches both",
         {track("a", "foreground", "", std::nullopt), track("b", "background", "soft", 2)},
         {0, 1},
         {2, 0, 0},
         {2, 0, 25},
         {track("a", "foreground", "", -6), track("b", "background", "soft", -6)}},
        {"two tracks: a role changed to the preset's leaves neither with a role",
         {track("a", "foreground", "", std::nullopt), track("b", "background", "", std::nullopt)},
         {0, 1},
         {2, 0, 0},
         {0, 0, 0},
         {track("a", "", "", std::nullopt), track("b", "", "", std::nullopt)}},
        {"compression chosen replaces one named in processing; the leveler stays",
         {track("a", "", "", std::nullopt, json{{"compressor", "soft"}, {"leveler", true}}),
          track("b", "", "medium", std::nullopt)},
         {1, 0},
         {0, 2, 0},
         {0, 4, 0},
         {track("a", "", "hard", std::nullopt, json{{"leveler", true}}),
          track("b", "", "hard", std::nullopt)}},
        {"unselected tracks are untouched",
         {track("a", "auto", "", 1), track("b", "", "", std::nullopt), track("c", "ducking", "off", 0)},
         {0, 2},
         {1, 0, 32},
         {5, 0, 32},
         {track("a", "unchanged", "", 1), track("b", "", "", std::nullopt),
          track("c", "unchanged", "off", 0)}},
    };
    for (const auto& c : cases) {
        std::vector<Track> tracks = c.tracks;
        // mix_changes only tells which choices differ; the values come from the closing selection.
        // The first case has no differences, which shows that a single row is written whatever the
        // flags say.
        apply_mix_settings(tracks, c.rows, mix_settings_for(c.closing), mix_changes(c.opened, c.closing));
        ASSERT_EQ(tracks.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_EQ(tracks[i].role, c.expected[i].role) << c.what << ", track " << i;
            EXPECT_EQ(tracks[i].compressor, c.expected[i].compressor) << c.what << ", track " << i;
            EXPECT_EQ(tracks[i].gain, c.expected[i].gain) << c.what << ", track " << i;
            EXPECT_EQ(tracks[i].algorithms, c.expected[i].algorithms) << c.what << ", track " << i;
        }
    }
}

TEST(TrackEditsTest, AChoiceChangedAndSetBackCountsAsUntouched) {
    // Only the two end states are compared, so an entry moved away and back leaves no mark; here 2
    // against 4 flags compression alone.
    const MixChanges changes = mix_changes({1, 2, 3}, {1, 4, 3});
    EXPECT_FALSE(changes.role);
    EXPECT_TRUE(changes.compressor);
    EXPECT_FALSE(changes.gain);
}

TEST(TrackEditsTest, MixDialogShowsTheCompressionThatWinsWhenSent) {
    EXPECT_EQ(mix_selection_for(track("a", "ducking", "soft", -30)), (MixSelection{4, 2, 1}));
    // The compressor in algorithms beats the field, so "off" is shown as entry 5 and not "soft" as
    // 2.
    EXPECT_EQ(mix_selection_for(track("a", "", "soft", 6, json{{"compressor", "off"}})),
              (MixSelection{0, 5, 37}));
    // A gain of 7 lies one above the highest entry, and the role and compression names are in no
    // table, so all three show the preset entry.
    EXPECT_EQ(mix_selection_for(track("a", "sideways", "loud", 7)), (MixSelection{0, 0, 0}));
    EXPECT_EQ(mix_settings_for({4, 5, 37}), (MixSettings{"ducking", "off", 6}));
    // Entry 31 is an explicit 0 dB, which differs from entry 0, where no gain is set.
    EXPECT_EQ(mix_settings_for({0, 0, 31}), (MixSettings{"", "", 0}));
    // Six roles end at index 5 and 38 gains at index 37, so these are the first indices out of
    // range.
    EXPECT_THROW(mix_settings_for({6, 0, 0}), std::out_of_range);
    EXPECT_THROW(mix_settings_for({0, 0, 38}), std::out_of_range);
}

TEST(TrackEditsTest, MixChoiceTables) {
    std::vector<std::string> roles, compressions;
    for (const auto& entry : role_entries()) roles.push_back(entry.label);
    for (const auto& entry : compression_entries()) compressions.push_back(entry.label);
    EXPECT_EQ(roles, (std::vector<std::string>{"Use preset role", "Automatic", "Foreground", "Background",
                                               "Ducking background", "Unchanged"}));
    EXPECT_EQ(compressions, (std::vector<std::string>{"Use preset compression", "Automatic", "Soft", "Medium",
                                                      "Hard", "Off"}));
    const auto gains = gain_labels();
    // One preset entry and the 37 whole values from -30 to 6 make 38.
    ASSERT_EQ(gains.size(), 38u);
    EXPECT_EQ(gains[0], "Use preset gain");
    EXPECT_EQ(gains[1], "-30 dB");
    EXPECT_EQ(gains[31], "0 dB");
    EXPECT_EQ(gains[37], "6 dB");
}

TEST(TrackEditsTest, ProcessingStartsFromTheTracksOwnSettingsWithItsMixCompression) {
    // The mix compression is filled in only where the settings name none, so "hard" stays in the
    // second check.
    EXPECT_EQ(processing_copy(track("a", "", "soft", std::nullopt)), (json{{"compressor", "soft"}}));
    EXPECT_EQ(processing_copy(track("a", "", "soft", std::nullopt, json{{"compressor", "hard"}})),
              (json{{"compressor", "hard"}}));
    EXPECT_EQ(processing_copy(track("a", "", "", std::nullopt)), json::object());
}

TEST(TrackEditsTest, ProcessingAcceptedUnchangedMovesTheMixCompressionIntoTheSettings) {
    std::vector<Track> tracks = {track("a", "", "soft", std::nullopt)};
    const ProcessingSelection shown = selection_for(processing_copy(tracks[0]));
    apply_track_processing(tracks, {0}, shown, shown);
    // With one track the full selection is written although opened and accepted are the same.
    // Compression brings the leveler with it, and the field is emptied so that the choice is not
    // kept twice.
    EXPECT_EQ(tracks[0].algorithms, (json{{"compressor", "soft"}, {"leveler", true}}));
    EXPECT_TRUE(tracks[0].compressor.empty());
    // The row still says "soft" although the field is empty, so it comes from the settings;
    // compressor and leveler are the 2 counted.
    EXPECT_EQ(tracks[0].display_name(),
              "a; preset role; soft; preset gain; 2 custom processing settings; a.wav");
}

TEST(TrackEditsTest, ProcessingForSeveralTracksAppliesOnlyTheChangedControlsToEachOwnCopy) {
    std::vector<Track> tracks = {
        track("a", "foreground", "", std::nullopt, json{{"denoise", false}}),
        track("b", "", "medium", 2,
              json{{"leveler", false}, {"loudnesstarget", -16}, {"normloudness", true}}),
        track("c", "", "soft", std::nullopt),
    };
    // The first selected track alone fills the controls; what reaches the second is found by
    // comparing opened with accepted.
    const ProcessingSelection opened = selection_for(processing_copy(tracks[0]));
    ProcessingSelection accepted = opened;
    accepted[static_cast<std::size_t>(F::COMPRESSOR)] = 4;  // "Hard compression"
    apply_track_processing(tracks, {0, 1}, opened, accepted);

    EXPECT_EQ(tracks[0].algorithms, (json{{"denoise", false}, {"compressor", "hard"}, {"leveler", true}}));
    // Its own "Disabled" leveler wins over the compression that would switch it on.
    EXPECT_EQ(
        tracks[1].algorithms,
        (json{{"leveler", false}, {"compressor", "hard"}, {"loudnesstarget", -16}, {"normloudness", true}}));
    // The old "medium" must not remain here beside the "hard" now in the settings.
    EXPECT_TRUE(tracks[1].compressor.empty());
    // Gain and role are not processing controls, so both stay.
    EXPECT_EQ(tracks[1].gain, 2);
    EXPECT_EQ(tracks[0].role, "foreground");
    // Not selected: untouched, mix compression included.
    EXPECT_EQ(tracks[2].compressor, "soft");
    EXPECT_EQ(tracks[2].algorithms, json::object());
}

TEST(TrackEditsTest, ProcessingForSeveralTracksKeepsAMixCompressionNotChangedAsProcessing) {
    std::vector<Track> tracks = {track("a", "", "", std::nullopt), track("b", "", "medium", std::nullopt)};
    const ProcessingSelection opened = selection_for(processing_copy(tracks[0]));
    ProcessingSelection accepted = opened;
    accepted[static_cast<std::size_t>(F::METHOD)] = 1;  // "Off"
    apply_track_processing(tracks, {0, 1}, opened, accepted);
    EXPECT_EQ(tracks[0].algorithms, (json{{"denoise", false}}));
    // Compression was not changed in the controls, so the second track keeps its own "medium", now
    // moved into its settings along with the leveler. Copying the first track's whole selection
    // would have lost it.
    EXPECT_EQ(tracks[1].algorithms, (json{{"denoise", false}, {"compressor", "medium"}, {"leveler", true}}));
    EXPECT_TRUE(tracks[1].compressor.empty());
}

// The selection holds the measurement entry first and the target entry second, with 0 meaning the
// preset for both.
struct FinalMixCase {
    FinalMixSelection selection;
    json expected;
};

TEST(TrackEditsTest, FinalMixWritesOnlyWhatIsChosenAndNormalizesWhenAnythingIs) {
    // Target entry n stands for n - 32, so 14 is -18, and the ends 1 and 19 are -31 and -13.
    // Either choice adds normloudness; with both at 0 nothing is written, not even that.
    const std::vector<FinalMixCase> cases = {
        {{0, 0}, json::object()},
        {{0, 14}, json{{"loudnesstarget", -18}, {"normloudness", true}}},
        {{3, 0}, json{{"loudnessmethod", "rms"}, {"normloudness", true}}},
        {{1, 1}, json{{"loudnessmethod", "program"}, {"loudnesstarget", -31}, {"normloudness", true}}},
        {{2, 19}, json{{"loudnessmethod", "dialog"}, {"loudnesstarget", -13}, {"normloudness", true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(final_mix_for(c.selection), c.expected) << c.expected.dump();
        // The mapping must work backwards too, so that a saved final mix leads to the same two
        // entries.
        EXPECT_EQ(final_mix_selection_for(c.expected), c.selection) << c.expected.dump();
    }
    EXPECT_THROW(final_mix_for({4, 0}), std::out_of_range);
    EXPECT_THROW(final_mix_for({0, 20}), std::out_of_range);
}

TEST(TrackEditsTest, SavedFinalMixOutsideTheEntriesShowsUsePreset) {
    // The targets run from -31 to -13, so -12 and -32 lie just outside. A number held as text and
    // a value that is no object are also shown as the preset instead of raising an error.
    EXPECT_EQ(final_mix_selection_for(json{{"loudnessmethod", "peak"}, {"loudnesstarget", -12}}),
              (FinalMixSelection{0, 0}));
    EXPECT_EQ(final_mix_selection_for(json{{"loudnesstarget", -32}}), (FinalMixSelection{0, 0}));
    EXPECT_EQ(final_mix_selection_for(json{{"loudnesstarget", "-18"}}), (FinalMixSelection{0, 0}));
    EXPECT_EQ(final_mix_selection_for(json::array()), (FinalMixSelection{0, 0}));
    EXPECT_EQ(final_measurement_labels(),
              (std::vector<std::string>{"Use preset", "Program loudness", "Dialog loudness",
                                        "RMS for Audible or ACX"}));
    const auto targets = final_target_labels("dB RMS");
    ASSERT_EQ(targets.size(), 20u);
    EXPECT_EQ(targets[0], "Use preset");
    // The unit passed in follows the number, which is 9 - 32 = -23.
    EXPECT_EQ(targets[9], "-23 dB RMS");
}

TEST(TrackEditsTest, Messages) {
    EXPECT_EQ(mix_settings_applied(2), "Applied mix settings to 2 tracks.");
    EXPECT_EQ(processing_choices_saved(1), "Saved processing choices for 1 track.");
}

}  // namespace
}  // namespace tarnwick
