/*
 * Checks how a preset's JSON settings are turned into the label of the choice they stand for. Each
 * row names a topic, gives the settings and states the label, or nothing where the settings do not
 * decide it, for example because a value is missing, has the wrong type or is out of range. One
 * parameterised test runs all rows, so a new rule needs only a new row.
 */
#include "help/inherited_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnwick {
namespace {

using nlohmann::json;

struct InheritCase {
    const char* topic;
    // Braces around pairs that begin with a string build a JSON object. An array has to be asked
    // for with json::array, and json() is null; neither has settings to read.
    json settings;
    // Empty means that no label can be given, which differs from a label such as "Off".
    std::optional<std::string> expected;
};

class InheritedChoiceTest : public ::testing::TestWithParam<InheritCase> {};

TEST_P(InheritedChoiceTest, ReadsOnlyExplicitValues) {
    const InheritCase& c = GetParam();
    // The settings are printed as JSON because many rows share a topic.
    EXPECT_EQ(inherited_choice(c.topic, c.settings), c.expected) << c.topic << " " << c.settings.dump();
}

const std::nullopt_t NOTHING = std::nullopt;

// Some labels need two settings. A target of -23 becomes "-23 LUFS" only with the method "program"
// beside it, and "rms" changes the unit. An amount of 0 is "Auto" for noise with "classic" and
// "Full" for reverb with "static", but without a method it says nothing. Whole numbers may be
// stored as 70.0 and print as 70, while true and "-23" do not count as numbers. An off value wins:
// dehumamount -1 gives "Off" although dehum is 50.
INSTANTIATE_TEST_SUITE_P(
    Presets, InheritedChoiceTest,
    ::testing::Values(
        InheritCase{"Target loudness", {{"loudnesstarget", -23}, {"loudnessmethod", "program"}}, "-23 LUFS"},
        InheritCase{"Target loudness", {{"loudnesstarget", -16.0}, {"loudnessmethod", "rms"}}, "-16 dB RMS"},
        InheritCase{"Target loudness", {{"loudnesstarget", -23}}, NOTHING},
        InheritCase{"Target loudness", {{"loudnesstarget", -12}, {"loudnessmethod", "program"}}, NOTHING},
        InheritCase{"Target loudness", {{"loudnesstarget", -31}, {"loudnessmethod", "dialog"}}, "-31 LUFS"},
        InheritCase{"Target loudness", {{"loudnesstarget", "-23"}, {"loudnessmethod", "program"}}, NOTHING},
        InheritCase{"Adaptive leveler strength", {{"levelerstrength", 70.0}}, "70 percent"},
        InheritCase{"Adaptive leveler strength", {{"levelerstrength", 12.5}}, "12.5 percent"},
        InheritCase{"Adaptive leveler strength", {{"levelerstrength", true}}, NOTHING},
        InheritCase{"Adaptive leveler strength", {{"levelerstrength", 101}}, NOTHING},
        InheritCase{"Noise reduction amount", {{"denoiseamount", 0}, {"denoisemethod", "classic"}}, "Auto"},
        InheritCase{"Reverb reduction amount", {{"deverbamount", 0}, {"denoisemethod", "classic"}}, NOTHING},
        InheritCase{"Reverb reduction amount", {{"deverbamount", 0}, {"denoisemethod", "static"}}, "Full"},
        InheritCase{"Breath reduction amount", {{"debreathamount", -1}}, "Off"},
        InheritCase{"Breath reduction amount", {{"debreathamount", 12}}, "12 dB"},
        InheritCase{"Breath reduction amount", {{"debreathamount", -5}}, NOTHING},
        InheritCase{"Noise reduction amount", {{"denoiseamount", 0}}, NOTHING},
        InheritCase{"Denoising method", {{"denoise", false}, {"denoisemethod", "dynamic"}}, "Off"},
        InheritCase{"Denoising method",
                    {{"denoise", true}, {"denoisemethod", "static"}},
                    "Static denoiser; keeps music and ambience"},
        InheritCase{"Denoising method", {{"denoisemethod", "dynamic"}}, NOTHING},
        InheritCase{"Denoising method", {{"denoise", true}, {"denoisemethod", "spectral"}}, NOTHING},
        InheritCase{"Electrical hum reduction", {{"dehumamount", -1}, {"dehum", 50}}, "Off"},
        InheritCase{"Electrical hum reduction", {{"dehum", 0}}, "Auto frequency"},
        InheritCase{"Electrical hum reduction", {{"dehum", 60.0}}, "60 hertz"},
        InheritCase{"Electrical hum reduction", {{"dehum", false}}, NOTHING},
        InheritCase{"Voice filtering and enhancement", {{"filtering", false}}, "Disable filtering"},
        InheritCase{"Voice filtering and enhancement",
                    {{"filtering", true}, {"filtermethod", "bwe"}},
                    "Voice AutoEQ plus bandwidth extension"},
        InheritCase{"Adaptive leveler on or off", {{"leveler", false}}, "Disabled"},
        InheritCase{"Loudness normalization", {{"normloudness", "true"}}, NOTHING},
        InheritCase{"Compression method", {{"compressor", "hard"}}, "Hard compression"},
        InheritCase{"Loudness measurement", {{"loudnessmethod", "rms"}}, "RMS for Audible or ACX"},
        InheritCase{"Output format", {{"compressor", "hard"}}, NOTHING},
        InheritCase{"Compression method", json::array({"hard"}), NOTHING},
        InheritCase{"Compression method", json(), NOTHING}));

}  // namespace
}  // namespace tarnwick
