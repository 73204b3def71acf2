/*
 * Pins down the wording that three functions build from a preset record. preset_help() composes
 * the whole help text, section by section, from the label of the chosen entry, the record or null,
 * and an optional flag for overriding Output settings. preset_summary() turns the sound settings
 * into lines and preset_output_summary() turns the output files into paragraphs; the same
 * sentences return inside the help under their own headings. The help tests change one part of a
 * record at a time and check which sections appear, in which order and which stay away, while the
 * two summaries are covered by tables of named cases.
 */
#include "record_texts/preset_help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Follows the "Current choice" line in each full-text comparison below, whatever kind of entry is
// chosen. The blank line after the heading belongs to the constant; the blank lines around the
// whole paragraph are added where it is used.
const std::string WHAT =
    "What this does:\n\nA preset is a saved group of settings. Choosing one lets you reuse those settings "
    "without "
    "choosing them individually each time.";
// The version for choices without transcription. A transcribing preset gets a different first
// paragraph under the same heading, while the paragraph about keys stays the same and is written
// out again in TranscribingPresetWithSummaryAndChapters, so a change of that wording has to be
// made in both places.
const std::string PLAIN_WHEN =
    "When to use it:\n\nUse a preset for a regular programme or similar recordings.\n\nUse Up or Down Arrow "
    "to "
    "select a preset. Preset actions, Shift+F10 or the Applications key opens editing and deletion; Delete "
    "asks "
    "for confirmation before deleting a saved preset.";
// Expected for saved presets, directly after WHAT. The texts for a missing record and for the
// custom settings entry are compared in full without it, so it must not appear there.
const std::string CUSTOM_CHOICES =
    "Your custom choices replace the corresponding preset settings; other saved settings remain in use. "
    "Selecting a preset does not clear custom choices already made on this tab.";
// Breaks off in the middle of a sentence, so it suits substring matches and not a full comparison.
// Because the instruction follows the heading directly, a match also proves that no other sentence
// has been put between them.
const std::string GETTING_RESULTS_START =
    "Getting the results:\n\nIn Output settings, choose Use preset output files; otherwise MP3 at 320 kbps";

// Builds a record that counts as a saved preset: it has a uuid, and its algorithms are an empty
// object, so no sound setting is described until a test assigns some. Without a second argument
// the speech recognition member stays absent, which means no transcription. Both parameters are
// taken by value and moved into the record.
PresetRecord saved_preset(std::vector<json> outputs, std::optional<json> recognition = std::nullopt) {
    PresetRecord preset;
    preset.preset_name = "Weekly interview";
    preset.uuid = "abc123";
    preset.algorithms = json::object();
    preset.output_files = std::move(outputs);
    preset.speech_recognition = std::move(recognition);
    return preset;
}

// A null record and a record with nothing filled in must give the same text, so a caller need not
// tell the two apart. The full comparison also shows that neither the paragraph on custom choices
// nor a section on results is added.
TEST(PresetHelp, WithoutRecordSaysPresetsAreNotLoaded) {
    const std::string expected =
        "Current choice: No selection.\n\n" + WHAT +
        "\n\nPresets are not loaded yet. Save your access key in Preferences, or use "
        "Refresh presets, before choosing a saved setup.\n\n" +
        PLAIN_WHEN;
    EXPECT_EQ(preset_help("No selection", nullptr), expected);
    // Default-constructed, so it differs from the custom settings entry of the next test in having
    // no name. The override flag passed with it must leave the text unchanged, since there are no
    // saved files to replace.
    const PresetRecord empty;
    EXPECT_EQ(preset_help("No selection", &empty, true), expected);
}

// The custom entry has no uuid, like the empty record above, yet gets its own explanation in place
// of the advice to load presets. Its fields are filled in on purpose: the full comparison fails if
// any of them reaches the text.
TEST(PresetHelp, CustomSettingsEntryHasOnlyTheCustomDetail) {
    PresetRecord custom;
    custom.preset_name = "No preset; use custom settings";
    custom.algorithms = json{{"leveler", true}};
    // For a saved preset an HTML transcript would bring up the sections on finished files and on
    // getting results. Here it must have no effect.
    custom.output_files = std::vector<json>{{{"format", "transcript"}, {"ending", "html"}}};
    EXPECT_EQ(
        preset_help("No preset; use custom settings", &custom, true),
        "Current choice: No preset; use custom settings.\n\n" + WHAT +
            "\n\nNo saved preset is selected. Your custom choices are used, and Auphonic supplies defaults "
            "for unspecified settings. Choose Off or Disabled explicitly when you want to switch a "
            "treatment off.\n\n" +
            PLAIN_WHEN);
}

// An MP3 file alone is not enough for a list of finished files, although preset_output_summary()
// has a sentence for it. With an empty algorithms object and no speech recognition nothing remains
// to tell, and the fallback sentence takes the place of the sections.
TEST(PresetHelp, SavedPresetWithNothingDescribable) {
    const PresetRecord preset = saved_preset({{{"format", "mp3"}}});
    EXPECT_EQ(preset_help("Weekly interview", &preset, true),
              "Current choice: Weekly interview.\n\n" + WHAT + "\n\n" + CUSTOM_CHOICES +
                  "\n\nNo description is available for this preset.\n\n" + PLAIN_WHEN);
}

// One switch set to true and one set to false each give a line, so a treatment that is explicitly
// off counts as something to describe and suppresses the fallback sentence. The two lines are
// joined by a single line break, whereas sections are set apart by a blank line.
TEST(PresetHelp, SavedPresetWithSoundSettingsButNoTextFiles) {
    PresetRecord preset = saved_preset({{{"format", "mp3"}}});
    preset.algorithms = json{{"leveler", true}, {"denoise", false}};
    const std::string help = preset_help("Weekly interview", &preset);
    // The match runs on into the next heading, which proves that nothing stands between the sound
    // settings and "When to use it:". The MP3 file is therefore not listed here either.
    EXPECT_THAT(help,
                HasSubstr(CUSTOM_CHOICES +
                          "\n\nSaved sound settings:\n\nBalances quiet and loud passages.\nNoise reduction "
                          "is switched off.\n\nWhen to use it:"));
    EXPECT_THAT(help, Not(HasSubstr("No description is available")));
    EXPECT_THAT(help, Not(HasSubstr("Saved finished files:")));
    EXPECT_THAT(help, Not(HasSubstr("Getting the results:")));
}

// The fullest text, compared as a whole, so it fixes the order of the sections: transcription,
// summary and chapters, language and service, cost, sound settings, finished files, when to use
// it, getting the results, what to check. A new or moved paragraph fails here first.
TEST(PresetHelp, TranscribingPresetWithSummaryAndChapters) {
    // The transcript makes the list of finished files appear, and once it does the MP3 file is
    // listed too, unlike in the tests where MP3 stands alone. The record is named "Weekly
    // interview" but the help is asked for as "Interview with notes", and the expected first line
    // shows that the label passed in is the one used.
    PresetRecord preset = saved_preset({{{"format", "mp3"}}, {{"format", "transcript"}, {"ending", "html"}}},
                                       json{{"type", "whisper"}, {"language", "auto"}, {"shownotes", true}});
    preset.algorithms = json{{"normloudness", true}};
    const std::string expected =
        "Current choice: Interview with notes.\n\n" + WHAT + "\n\n" + CUSTOM_CHOICES +
        "\n\nThis preset asks Auphonic to turn the spoken words into written text, called a transcript."
        "\n\nIt also asks for a summary of the main points and automatic chapter marks. Chapter marks name "
        "the "
        "sections of a recording and give their start times, so listeners can jump to a topic in a player "
        "that "
        "supports chapters. Auphonic chooses those times from the speech; you do not enter them yourself."
        "\n\nAuphonic will try to recognise the language automatically. It uses Auphonic's own speech "
        "service, so "
        "no separate transcription account is needed."
        "\n\nThese features require paid Auphonic usage. Processing still uses your Auphonic allowance."
        "\n\nSaved sound settings:\n\nAdjusts overall loudness towards a target."
        "\n\nSaved finished files:\n\nMP3 audio: the processed recording for listening.\n\nHTML transcript: "
        "a "
        "document you can open in a web browser to read the spoken words. This also includes the generated "
        "summary and chapter list."
        "\n\nWhen to use it:\n\nUse this for spoken recordings such as interviews, lessons or podcasts when "
        "you "
        "also want a written version to read, search or use when preparing accessible material. The summary "
        "and "
        "chapter list can help people find the part of a longer recording that interests them.\n\nUse Up or "
        "Down "
        "Arrow to select a preset. Preset actions, Shift+F10 or the Applications key opens editing and "
        "deletion; "
        "Delete asks for confirmation before deleting a saved preset."
        "\n\nGetting the results:\n\nIn Output settings, choose Use preset output files; otherwise MP3 at "
        "320 "
        "kbps, then accept with OK. Choosing a specific audio format replaces the saved file list. For a "
        "complete "
        "test, start a normal production with a short recording; Audition requests only a WAV audio sample."
        "\n\nFinished files download to your outputs folder. Back in the main window, press Alt+U to open "
        "that "
        "folder. Open the HTML transcript in your web browser. To retrieve files later, select the "
        "production in "
        "History and press Enter, then use the Arrow keys to choose a file and Tab to Download selected "
        "file. "
        "Press Enter or Space to save it."
        "\n\nWhat to check:\n\nListen to the processed sound and compare the transcript with the recording, "
        "especially people's names, numbers and unfamiliar words. Correct mistakes before sharing the text. "
        "Check "
        "that the summary is accurate and the chapter titles and times match the topics being discussed. "
        "This app "
        "downloads the results; read or edit the text in a suitable browser or editor. Changing the audio "
        "output "
        "format does not turn transcription off; choose a different preset if you do not want it.";
    EXPECT_EQ(preset_help("Interview with notes", &preset), expected);
}

TEST(PresetHelp, TranscriptionWithoutWhisperOrShownotes) {
    // A text transcript, a language other than "auto", another speech service and
    // a `shownotes` that is not exactly true: no summary, language, own-service or
    // paid-usage paragraphs.
    const PresetRecord preset =
        saved_preset({{{"format", "transcript"}, {"ending", "txt"}}},
                     json{{"uuid", "service-1"}, {"language", "de"}, {"shownotes", "true"}});
    // The record has no "type" member at all, so its uuid and language are enough for it to count
    // as transcribing.
    const std::string help = preset_help("German lessons", &preset);
    // The match spans from the paragraph on custom choices to "When to use it:", so it also proves
    // that no further paragraph follows the one on transcription and that no sound section
    // appears.
    EXPECT_THAT(help,
                HasSubstr(CUSTOM_CHOICES +
                          "\n\nThis preset asks Auphonic to turn the spoken words into written text, called "
                          "a transcript.\n\nSaved finished files:\n\nText transcript: the spoken words in a "
                          "file you can read or edit in a text editor.\n\nWhen to use it:"));
    // A single word is enough to rule out the language paragraph only while this preset has no
    // sound settings: the line for the "autoeq" filter method contains "automatically" as well,
    // and adding that method here would make the check fail.
    EXPECT_THAT(help, Not(HasSubstr("automatically")));
    EXPECT_THAT(help, Not(HasSubstr("own speech service")));
    EXPECT_THAT(help, Not(HasSubstr("paid Auphonic usage")));
    EXPECT_THAT(help, Not(HasSubstr("No description is available")));
    // Checks the joints on both sides, so that the sentence on opening the transcript stands
    // between the one on the folder and the one on History.
    EXPECT_THAT(help,
                HasSubstr("that folder. Open the text transcript in a text editor. To retrieve files later"));
    EXPECT_THAT(help, HasSubstr("What to check:"));
    EXPECT_THAT(help, Not(HasSubstr("Check that the summary")));
}

// A recognition object is present, but its type is an empty string, its uuid null and its language
// false, and none of these counts as a choice. The shownotes value is exactly true and still adds
// nothing, because summary and chapters depend on transcription.
TEST(PresetHelp, ShownotesWithoutTranscriptionCountsForNothing) {
    const PresetRecord preset =
        saved_preset({{{"format", "mp3"}}},
                     json{{"type", ""}, {"uuid", nullptr}, {"language", false}, {"shownotes", true}});
    const std::string help = preset_help("Plain", &preset);
    EXPECT_THAT(help, HasSubstr("No description is available for this preset."));
    EXPECT_THAT(help, HasSubstr(PLAIN_WHEN));
    EXPECT_THAT(help, Not(HasSubstr("transcript")));
    EXPECT_THAT(help, Not(HasSubstr("Getting the results:")));
}

// Text files and transcription are judged separately. A subtitle file is enough for the list of
// finished files and for the section on getting results, but without a recognition object there is
// no advice on checking a transcript.
TEST(PresetHelp, SubtitlesWithoutTranscriptionGetResultsButNoChecks) {
    const PresetRecord preset = saved_preset({{{"format", "subtitle"}, {"ending", "srt"}}});
    const std::string help = preset_help("Subtitled", &preset);
    EXPECT_THAT(
        help, HasSubstr(CUSTOM_CHOICES +
                        "\n\nSaved finished files:\n\nSubtitles (SRT): words with timings, for a compatible "
                        "player to show alongside the recording.\n\nWhen to use it:"));
    EXPECT_THAT(help, HasSubstr("\n\n" + GETTING_RESULTS_START));
    // The two sentences must adjoin. With a transcript among the files, a sentence on how to open
    // it would come between them; subtitles get none.
    EXPECT_THAT(help, HasSubstr("open that folder. To retrieve files later"));
    // The last sentence of the section on results must also end the whole help, so this would
    // catch a section of any name added after it.
    EXPECT_THAT(help, EndsWith("Press Enter or Space to save it."));
    EXPECT_THAT(help, Not(HasSubstr("What to check:")));
}

// The third argument says that the current Output settings override the files of the preset. When
// true, one extra sentence comes straight after the heading, ahead of the usual instruction.
TEST(PresetHelp, OutputOverrideIsMentionedFirstInGettingTheResults) {
    const PresetRecord preset = saved_preset({{{"format", "speech"}, {"ending", "json"}}});
    EXPECT_THAT(
        preset_help("Data", &preset, true),
        HasSubstr("Getting the results:\n\nYour current Output settings replace the preset's saved files "
                  "with one audio file. In Output settings, choose Use preset output files"));
    // With false the heading is followed directly by the usual instruction. The constant covers
    // both, so this match fails if the extra sentence is still there.
    EXPECT_THAT(preset_help("Data", &preset, false), HasSubstr(GETTING_RESULTS_START));
}

// The text transcript comes first in the list, so the choice cannot rest on file order: with both
// kinds present only the advice for the HTML one is given.
TEST(PresetHelp, HtmlTranscriptWinsOverTextTranscript) {
    const PresetRecord preset = saved_preset(
        {{{"format", "transcript"}, {"ending", "txt"}}, {{"format", "transcript"}, {"ending", "html"}}});
    const std::string help = preset_help("Both", &preset);
    EXPECT_THAT(help, HasSubstr("Open the HTML transcript in your web browser. To retrieve"));
    EXPECT_THAT(help, Not(HasSubstr("Open the text transcript")));
}

// One row of the table for preset_summary(). The name becomes part of the test name, so it must be
// unique and made of letters, digits or underscores, as GoogleTest demands.
struct SummaryCase {
    const char* name;
    std::optional<json> algorithms;
    std::string expected;
    // GoogleTest finds this by argument-dependent lookup and uses it to print the parameter.
    // Without it a failing case would be shown as raw bytes.
    friend void PrintTo(const SummaryCase& test, std::ostream* out) { *out << test.name; }
};

class PresetSummary : public ::testing::TestWithParam<SummaryCase> {};

// The uuid is the same for each case and the other members keep their defaults, so the algorithms
// alone account for the differences in the result.
TEST_P(PresetSummary, DescribesExplicitValuesOnly) {
    PresetRecord preset;
    preset.uuid = "x";
    preset.algorithms = GetParam().algorithms;
    EXPECT_EQ(preset_summary(preset), GetParam().expected);
}

// A missing value, an array and an empty object all give an empty text. The lines come in a fixed
// order (leveler, loudness, noise, filter), which is neither the order written in
// "AllOnInFixedOrder" nor the alphabetical order in which nlohmann::json keeps its keys. Switches
// count only as real booleans: "true", 1 and null say nothing. A method refines a switch that is
// true; an unknown or non-string method, such as "magic" or 3, falls back to the general sentence,
// and a method without its switch is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetSummary,
    ::testing::Values(
        SummaryCase{"Absent", std::nullopt, ""}, SummaryCase{"NotAnObject", json::array({1, 2}), ""},
        SummaryCase{"Empty", json::object(), ""},
        SummaryCase{
            "AllOnInFixedOrder",
            json{{"filtering", true},
                 {"filtermethod", "autoeq"},
                 {"denoise", true},
                 {"denoisemethod", "speech_isolation"},
                 {"normloudness", true},
                 {"leveler", true}},
            "Balances quiet and loud passages.\nAdjusts overall loudness towards a target.\nIsolates "
            "speech, removing other sound including music.\nAdjusts each speaker's tone automatically."},
        SummaryCase{
            "AllOff",
            json{{"leveler", false}, {"normloudness", false}, {"denoise", false}, {"filtering", false}},
            "Speaker balancing is switched off.\nOverall loudness normalization is switched off.\nNoise "
            "reduction is switched off.\nVoice filtering is switched off."},
        SummaryCase{
            "UnknownMethods",
            json{{"denoise", true}, {"denoisemethod", "magic"}, {"filtering", true}, {"filtermethod", 3}},
            "Noise reduction is enabled.\nVoice filtering is enabled."},
        SummaryCase{"MethodWithoutSwitchSaysNothing",
                    json{{"denoisemethod", "dynamic"}, {"filtermethod", "bwe"}}, ""},
        SummaryCase{"NotExactlyBoolean",
                    json{{"leveler", "true"}, {"normloudness", 1}, {"denoise", nullptr}, {"filtering", true}},
                    "Voice filtering is enabled."},
        SummaryCase{"DenoiseMethods", json{{"denoise", true}, {"denoisemethod", "static"}},
                    "Reduces steady noise while aiming to keep music and atmosphere."},
        SummaryCase{"DenoiseDynamic", json{{"denoise", true}, {"denoisemethod", "dynamic"}},
                    "Reduces background distractions while aiming to keep voice and music."},
        SummaryCase{"DenoiseClassic", json{{"denoise", true}, {"denoisemethod", "classic"}},
                    "Uses quiet pauses to identify and reduce steady noise."},
        SummaryCase{"FilterHighPass", json{{"filtering", true}, {"filtermethod", "hipfilter"}},
                    "Reduces low rumble."},
        SummaryCase{"FilterBandwidth", json{{"filtering", true}, {"filtermethod", "bwe"}},
                    "Adjusts voice tone and reconstructs higher sounds in muffled speech."},
        SummaryCase{"FilterStudioVoice", json{{"filtering", true}, {"filtermethod", "studiovoice"}},
                    "Uses Studio Voice Beta to reconstruct voice sound; audition for unwanted changes."}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the table for preset_output_summary(). The shownotes member is handed over as the
// second argument and decides whether transcripts get the extra sentence on summary and chapters.
struct OutputCase {
    const char* name;
    std::vector<json> files;
    bool shownotes;
    std::string expected;
    friend void PrintTo(const OutputCase& test, std::ostream* out) { *out << test.name; }
};

class PresetOutputSummary : public ::testing::TestWithParam<OutputCase> {};

// The function takes the list of files and the flag directly, so no preset record is needed here.
TEST_P(PresetOutputSummary, DescribesEachDistinctFile) {
    EXPECT_EQ(preset_output_summary(GetParam().files, GetParam().shownotes), GetParam().expected);
}

// Paragraphs keep the order of the files, and a text that has already been given is not repeated:
// "mp3" and "mp3-vbr" yield one paragraph, and the four subtitle files yield three because
// "webvtt" and "vtt" read the same. An unknown or missing ending falls back to the general name,
// so a JSON transcript and one without ending also merge. Entries that are not objects, or whose
// format is missing, not a string, unknown or in capitals, are skipped. The shownotes flag changes
// transcripts and leaves subtitles and speech data alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetOutputSummary,
    ::testing::Values(
        OutputCase{"Empty", {}, false, ""},
        OutputCase{"TwoMp3FormsOnce",
                   {{{"format", "mp3"}}, {{"format", "mp3-vbr"}}},
                   false,
                   "MP3 audio: the processed recording for listening."},
        OutputCase{
            "AudioNamesInOrder",
            {{{"format", "wav-24bit"}},
             {{"format", "alac"}},
             {{"format", "vorbis"}},
             {{"format", "wav"}},
             {{"format", "aac"}, {"ending", "m4a"}},
             {{"format", "flac"}},
             {{"format", "opus"}}},
            false,
            "24-bit WAV audio: the processed recording for listening.\n\nApple Lossless audio: the processed "
            "recording for listening.\n\nOgg Vorbis audio: the processed recording for listening.\n\nWAV "
            "audio: the processed recording for listening.\n\nAAC audio: the processed recording for "
            "listening.\n\nFLAC audio: the processed recording for listening.\n\nOpus audio: the processed "
            "recording for listening."},
        OutputCase{"SkipsUnknownAndMalformed",
                   {json("mp3"),
                    json(nullptr),
                    {{"format", "video"}},
                    {{"format", 5}},
                    {{"ending", "mp3"}},
                    {{"format", "MP3"}}},
                   true,
                   ""},
        OutputCase{
            "TranscriptEndings",
            {{{"format", "transcript"}, {"ending", "html"}},
             {{"format", "transcript"}, {"ending", "txt"}},
             {{"format", "transcript"}, {"ending", "json"}},
             {{"format", "transcript"}}},
            false,
            "HTML transcript: a document you can open in a web browser to read the spoken words.\n\nText "
            "transcript: the spoken words in a file you can read or edit in a text editor.\n\nTranscript: a "
            "written version of the spoken words."},
        OutputCase{
            "TranscriptWithShownotes",
            {{{"format", "transcript"}, {"ending", "srt"}}},
            true,
            "Transcript: a written version of the spoken words. This also includes the generated summary "
            "and chapter list."},
        OutputCase{
            "ShownotesLeaveOtherFormatsAlone",
            {{{"format", "subtitle"}, {"ending", "vtt"}}, {{"format", "speech"}, {"ending", "xml"}}},
            true,
            "Subtitles (WebVTT): words with timings, for a compatible player to show alongside the "
            "recording.\n\nSpeech data (XML): the recognised words and related details for other software "
            "to use."},
        OutputCase{
            "SubtitleEndings",
            {{{"format", "subtitle"}, {"ending", "webvtt"}},
             {{"format", "subtitle"}, {"ending", "vtt"}},
             {{"format", "subtitle"}, {"ending", "srt"}},
             {{"format", "subtitle"}, {"ending", "ass"}}},
            false,
            "Subtitles (WebVTT): words with timings, for a compatible player to show alongside the "
            "recording.\n\nSubtitles (SRT): words with timings, for a compatible player to show alongside "
            "the recording.\n\nSubtitles: words with timings, for a compatible player to show alongside the "
            "recording."},
        OutputCase{
            "SpeechEndings",
            {{{"format", "speech"}, {"ending", "json"}}, {{"format", "speech"}, {"ending", 7}}},
            false,
            "Speech data (JSON): the recognised words and related details for other software to use.\n\n"
            "Speech data: the recognised words and related details for other software to use."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
