/*
 * Checks the two ways a Track is presented, as one line of text for the user and as the JSON
 * object sent to the service. In both, the track's own algorithm settings win over its general
 * compression choice.
 */
#include "service/track.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using nlohmann::json;

struct DisplayCase {
    Track track;
    std::string expected;
};

TEST(TrackTest, DisplayNameDescribesEveryChoice) {
    // A gain of 0 reads "0 dB", while only an unset gain reads "preset gain". The unknown role
    // "sideways" falls back to the preset role, and an empty compressor still counts as one custom
    // setting.
    const std::vector<DisplayCase> cases = {
        {{"/rec/host.wav", "host", "", "", std::nullopt, json::object()},
         "host; preset role; preset compression; preset gain; preset processing; host.wav"},
        {{"/rec/guest.flac", "guest", "ducking", "hard", 0, json::object()},
         "guest; ducking background; hard; 0 dB; preset processing; guest.flac"},
        {{"/rec/music.mp3", "music", "auto", "soft", -6, json{{"compressor", "medium"}, {"denoise", true}}},
         "music; automatic role; medium; -6 dB; 2 custom processing settings; music.mp3"},
        {{"a/b/c.wav", "x", "sideways", "", 3, json{{"compressor", ""}}},
         "x; preset role; preset compression; 3 dB; 1 custom processing settings; c.wav"},
        {{"c.wav", "y", "unchanged", "", std::nullopt, json::object()},
         "y; unchanged; preset compression; preset gain; preset processing; c.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.track.display_name(), c.expected);
}

TEST(TrackTest, BodyObjectLetsOwnSettingsWinAndOmitsEmptyAlgorithms) {
    Track plain{"a.wav", "a", "", "", std::nullopt, json::object()};
    EXPECT_EQ(plain.to_json(), (json{{"type", "multitrack"}, {"id", "a"}}));

    // The compressor "hard" replaces "soft", and the gain of 0 is sent because it was set.
    Track tuned{"b.wav", "b", "foreground", "soft", 0, json{{"compressor", "hard"}, {"denoise", false}}};
    EXPECT_EQ(
        tuned.to_json(),
        (json{
            {"type", "multitrack"},
            {"id", "b"},
            {"algorithms",
             {{"backforeground", "foreground"}, {"compressor", "hard"}, {"gain", 0}, {"denoise", false}}}}));
}

}  // namespace
}  // namespace tarnwick
