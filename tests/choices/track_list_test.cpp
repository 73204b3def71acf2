// Track identifiers as tracks are added and removed, and the rows they show.
#include "choices/track_list.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Paths = std::vector<std::filesystem::path>;
using Names = std::vector<std::string>;

Names identifiers(const std::vector<Track>& tracks) {
    Names names;
    for (const Track& track : tracks) names.push_back(track.identifier);
    return names;
}

TEST(TrackListTest, BaseIsTheFileNameWithoutItsLastExtension) {
    EXPECT_EQ(track_base("/rec/voice.wav"), "voice");
    EXPECT_EQ(track_base("/rec/voice.take2.flac"), "voice.take2");
    EXPECT_EQ(track_base("/rec/no extension"), "no extension");
    // A leading dot starts the name and not an extension, so the base is not empty.
    EXPECT_EQ(track_base("relative/.hidden"), ".hidden");
}

// Rows are removed after the first addition only, so a later addition meets the gaps left by it.
struct AddCase {
    std::string what;
    std::vector<Paths> additions;  // one add_tracks call each
    std::vector<std::size_t> removed_after_first;
    Names expected;
};

TEST(TrackListTest, IdentifiersStayUniqueAndFreedOnesAreGivenAgain) {
    // A new track gets its base name if that is free, otherwise the base with the smallest free
    // number from 2 up. In the fourth case x, x 2 and x 3 lose row 1, so the next file becomes x
    // 2, added at the end. A file's own name can take a number as well, which is why "a 2.wav"
    // pushes the next a to "a 3".
    const std::vector<AddCase> cases = {
        {"same file twice, then one of that name from elsewhere",
         {{"/a/voice.wav", "/a/voice.wav"}, {"/b/voice.wav"}},
         {},
         {"voice", "voice 2", "voice 3"}},
        {"numbered name already taken by a file so named",
         {{"/a/a.wav", "/a/a 2.wav"}, {"/b/a.mp3"}},
         {},
         {"a", "a 2", "a 3"}},
        {"a removed track frees its identifier",
         {{"/a/voice.wav", "/a/music.wav"}, {"/c/voice.ogg"}},
         {0},
         {"music", "voice"}},
        {"the smallest free number is reused, not the next one",
         {{"/a/x.wav", "/a/x.wav", "/a/x.wav"}, {"/b/x.wav"}},
         {1},
         {"x", "x 3", "x 2"}},
        {"different extensions share a base",
         {{"/a/take.wav", "/a/take.mp3", "/a/take.flac"}},
         {},
         {"take", "take 2", "take 3"}},
    };
    for (const auto& c : cases) {
        std::vector<Track> tracks;
        for (std::size_t step = 0; step < c.additions.size(); ++step) {
            add_tracks(tracks, c.additions[step]);
            if (step == 0) remove_tracks(tracks, c.removed_after_first);
        }
        EXPECT_EQ(identifiers(tracks), c.expected) << c.what;
    }
}

TEST(TrackListTest, AddedTracksKeepTheirPathsAndHaveNoSettingsOfTheirOwn) {
    std::vector<Track> tracks;
    add_tracks(tracks, {"/rec/host.wav", "/rec/guest.flac"});
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].path, "/rec/guest.flac");
    // New tracks leave role, compression, gain and processing to the preset, and the row ends in
    // the file name without its folder.
    EXPECT_EQ(track_rows(tracks),
              (Names{"host; preset role; preset compression; preset gain; preset processing; host.wav",
                     "guest; preset role; preset compression; preset gain; preset processing; guest.flac"}));
}

TEST(TrackListTest, RemovingTakesEveryChosenRowWhateverTheOrderAndKeepsTheRest) {
    std::vector<Track> tracks;
    add_tracks(tracks, {"/r/a.wav", "/r/b.wav", "/r/c.wav", "/r/d.wav", "/r/e.wav"});
    // Rows are positions from before the call: if the list closed up after row 1 went, 4 would
    // miss e. The repeated 1 must not take a second track, and 17 matches none, so b, d and e go.
    remove_tracks(tracks, {1, 4, 1, 3, 17});
    EXPECT_EQ(identifiers(tracks), (Names{"a", "c"}));
    remove_tracks(tracks, {});
    EXPECT_EQ(identifiers(tracks), (Names{"a", "c"}));
}

}  // namespace
}  // namespace tarnwick
