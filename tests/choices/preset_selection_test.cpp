/*
 * Checks how a loaded preset list becomes the choices of the singletrack, batch and multitrack
 * sections. Each choice starts with a manual entry whose identifier is empty, and a selection is
 * carried over by identifier, not by position. The list tests pass a list, the remembered
 * identifiers and a target through one function and then read the selected entries back. The rest
 * check the count message, whether a startup load still applies, and what is selected after a
 * deletion.
 */
#include "choices/preset_selection.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

PresetRecord preset(const std::string& name, const std::string& uuid, bool multitrack = false) {
    PresetRecord record;
    record.preset_name = name;
    record.uuid = uuid;
    record.is_multitrack = multitrack;
    return record;
}

std::vector<std::string> names(const PresetChoiceContents& choice) {
    std::vector<std::string> result;
    for (const auto& entry : choice.entries) result.push_back(entry.preset_name);
    return result;
}

// The selection must be a valid index. With LOADED an empty result means the manual entry, and the
// reference lasts only as long as the choice it was taken from.
const std::string& selected_uuid(const PresetChoiceContents& choice) {
    return choice.entries[choice.selection].uuid;
}

// The enum values serve as indexes into the array of choices.
constexpr auto SINGLE = std::size_t(PresetSection::singletrack);
constexpr auto BATCH = std::size_t(PresetSection::batch);
constexpr auto MULTI = std::size_t(PresetSection::multitrack);

// The two kinds alternate, so a split that lost the order or mixed the kinds would show.
const std::vector<PresetRecord> LOADED = {preset("Interview", "u-int"), preset("Mix", "u-mix", true),
                                          preset("Podcast", "u-pod"), preset("Round table", "u-rt", true)};

TEST(ApplyPresetList, SplitsByKindKeepingOrderAndHeadsEveryChoiceWithTheManualEntry) {
    const auto applied = apply_preset_list(LOADED, {}, PresetTarget::singletrack, std::nullopt);

    ASSERT_EQ(applied.single_presets.size(), 2u);
    EXPECT_EQ(applied.single_presets[0].uuid, "u-int");
    EXPECT_EQ(applied.single_presets[1].uuid, "u-pod");
    ASSERT_EQ(applied.multi_presets.size(), 2u);
    EXPECT_EQ(applied.multi_presets[1].uuid, "u-rt");

    const std::vector<std::string> single = {MANUAL_PRESET_NAME, "Interview", "Podcast"};
    EXPECT_EQ(names(applied.choices[SINGLE]), single);
    // Batch offers the same presets as singletrack; only multitrack differs.
    EXPECT_EQ(names(applied.choices[BATCH]), single);
    EXPECT_EQ(names(applied.choices[MULTI]),
              (std::vector<std::string>{MANUAL_PRESET_NAME, "Mix", "Round table"}));
    for (const auto& choice : applied.choices) {
        EXPECT_EQ(choice.selection, 0u);
        EXPECT_TRUE(choice.entries[0].uuid.empty());
    }
    EXPECT_EQ(applied.message, "Loaded 2 singletrack and 2 multitrack presets.");
}

TEST(ApplyPresetList, KeepsSelectionsThatStillExistAndFallsBackForDeletedOnes) {
    // The Singletrack choice had a preset that the service no longer has.
    const auto applied =
        apply_preset_list(LOADED, {"u-gone", "u-pod", "u-rt"}, PresetTarget::singletrack, std::nullopt);
    // u-gone is not in LOADED, so this choice goes back to the manual entry while the other two
    // keep theirs.
    EXPECT_EQ(applied.choices[SINGLE].selection, 0u);
    EXPECT_EQ(selected_uuid(applied.choices[BATCH]), "u-pod");
    EXPECT_EQ(selected_uuid(applied.choices[MULTI]), "u-rt");
}

// The identifier to select overrides what the target remembered, even when it matches nothing:
// u-pod with the multitrack target gives the manual entry rather than the remembered u-mix.
// Singletrack and batch both offer u-pod, yet only the one that is the target moves to it.
TEST(ApplyPresetList, TheIdentifierToSelectAppliesToTheTargetOnly) {
    struct Case {
        PresetTarget target;
        std::string select;
        std::array<std::string, 3> expected;  // selected uuid per section
    };
    const std::array<std::string, 3> before = {"u-int", "u-int", "u-mix"};
    const Case cases[] = {
        {PresetTarget::singletrack, "u-pod", {"u-pod", "u-int", "u-mix"}},
        {PresetTarget::batch, "u-pod", {"u-int", "u-pod", "u-mix"}},
        {PresetTarget::multitrack, "u-rt", {"u-int", "u-int", "u-rt"}},
        // A singletrack identifier in the multitrack target matches nothing there.
        {PresetTarget::multitrack, "u-pod", {"u-int", "u-int", ""}},
        // An empty identifier to select chooses the manual entry.
        {PresetTarget::singletrack, "", {"", "u-int", "u-mix"}},
    };
    for (const auto& test : cases) {
        const auto applied = apply_preset_list(LOADED, before, test.target, test.select);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(selected_uuid(applied.choices[i]), test.expected[i])
                << "target " << int(test.target) << ", select " << test.select << ", section " << i;
        }
    }
}

TEST(ApplyPresetList, WithoutMultitrackPresetsTheMessageOffersManualSettings) {
    // The remembered u-mix has nothing to match, as this list holds no multitrack preset.
    const auto applied = apply_preset_list({preset("Interview", "u-int")}, {"", "", "u-mix"},
                                           PresetTarget::singletrack, std::nullopt);
    EXPECT_EQ(names(applied.choices[MULTI]), std::vector<std::string>{MANUAL_PRESET_NAME});
    EXPECT_EQ(applied.choices[MULTI].selection, 0u);
    EXPECT_EQ(applied.message,
              "Loaded 1 singletrack preset and 0 multitrack presets. No saved multitrack presets were found; "
              "the manual "
              "settings option is available.");
    EXPECT_EQ(
        apply_preset_list({}, {}, PresetTarget::singletrack, std::nullopt).message,
        "Loaded 0 singletrack and 0 multitrack presets. No saved multitrack presets were found; the manual "
        "settings option is available.");
}

TEST(PresetsLoadedMessage, OnePresetIsCountedInTheSingular) {
    // Once either count is 1, each kind gets its own noun; otherwise both share one "presets" at
    // the end, as with 2 and 5.
    const struct {
        std::size_t single_count, multi_count;
        const char* message;
    } cases[] = {
        {1, 1, "Loaded 1 singletrack preset and 1 multitrack preset."},
        {3, 1, "Loaded 3 singletrack presets and 1 multitrack preset."},
        {1, 2, "Loaded 1 singletrack preset and 2 multitrack presets."},
        {2, 5, "Loaded 2 singletrack and 5 multitrack presets."},
    };
    for (const auto& c : cases) EXPECT_EQ(presets_loaded_message(c.single_count, c.multi_count), c.message);
}

TEST(ApplyPresetList, AnEmptyRememberedIdentifierNeverSelectsAPresetWithoutOne) {
    // A record without identifier must not be mistaken for the manual entry's.
    const auto applied =
        apply_preset_list({preset("Odd", "")}, {"", "", ""}, PresetTarget::singletrack, std::nullopt);
    // The manual entry and "Odd" both have an empty identifier, at 0 and 1; the selection must
    // stay on 0.
    EXPECT_EQ(applied.choices[SINGLE].selection, 0u);
}

TEST(StartupLoadIsCurrent, OnlyTheNewestLoadWithTheSameKeyApplies) {
    // The first number is that of the load, the second that of the newest one; the third argument
    // is the key it started with, the fourth the key now, if there is one.
    EXPECT_TRUE(startup_load_is_current(3, 3, std::string("k"), std::string("k")));
    EXPECT_FALSE(startup_load_is_current(3, 4, std::string("k"), std::string("k")));  // a newer load began
    EXPECT_FALSE(startup_load_is_current(3, 3, std::string("k"), std::string("other")));  // key changed
    EXPECT_FALSE(startup_load_is_current(3, 3, std::string("k"), std::nullopt));          // key removed
}

// The position counts the manual entry as 0. Deleting 2 from manual, a, b, c selects c, which
// moves into its place; deleting 3 leaves no follower, so b is selected. When only the manual
// entry would be left, there is no identifier to return.
TEST(PresetAfterDeletion, TheNextPresetMovesUpOrTheNewLastIsChosen) {
    const std::vector<PresetRecord> entries = {manual_preset_entry(), preset("One", "a"), preset("Two", "b"),
                                               preset("Three", "c")};
    const struct {
        std::vector<PresetRecord> entries;
        std::size_t position;
        std::optional<std::string> selected;
    } cases[] = {
        {entries, 2, "c"},  // the second of three: the former third
        {entries, 1, "b"},
        {entries, 3, "b"},  // the last: the new last
        {{manual_preset_entry(), preset("Only", "a")}, 1, std::nullopt},
        {{manual_preset_entry()}, 0, std::nullopt},
        {entries, 9, "c"},  // a position past the list deletes nothing known
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preset_after_deletion(c.entries, c.position), c.selected) << "position " << c.position;
    }
}

}  // namespace
}  // namespace tarnwick
