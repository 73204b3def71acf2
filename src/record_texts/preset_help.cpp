/*
 * Writes the help text for a selected preset from its stored settings. preset_help first tells
 * apart a missing record, an entry without a uuid and a saved preset, then derives flags for
 * transcription, show notes and text files that decide which paragraphs appear. The two summary
 * functions turn sound settings and output files into sentences and can also be used alone.
 * Settings come as JSON, so types are checked before values are read, and unknown values get a
 * general sentence or none.
 */
#include "record_texts/preset_help.h"

#include <algorithm>
#include <map>
#include <optional>

#include "help/help_topics.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

using Json = nlohmann::json;

constexpr const char* PARAGRAPH = "\n\n";

// What the record's speech-recognition and output settings ask for.
struct PresetFlags {
    bool transcribes = false;
    bool shownotes = false;
    bool text_files = false;
};

// A value counts as set unless it is empty, false, zero or null.
bool is_set(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    // Reading as double covers signed, unsigned and floating-point numbers with one test.
    if (value.is_number()) return value.get<double>() != 0.0;
    // json::empty() is false for every string, so strings are measured themselves.
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return !value.empty();  // arrays and objects
}

// The member `key` of `object` when it is a string, else an empty string.
bool is_exactly(const Json& object, const char* key, bool expected) {
    // True only for a real boolean equal to `expected`. A missing key or a value such as 1 or
    // "true" matches neither true nor false, so callers can tell "switched off" from "not stated".
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>() == expected;
}

const Json& speech_recognition(const PresetRecord& preset) {
    // Static because the function returns a reference: callers get a valid empty object to search
    // when the preset has no usable settings.
    static const Json EMPTY = Json::object();
    if (preset.speech_recognition && preset.speech_recognition->is_object())
        return *preset.speech_recognition;
    return EMPTY;
}

std::vector<Json> output_files(const PresetRecord& preset) {
    // Returns a copy, so the list stays valid on its own; a preset without the member behaves like
    // one with no files.
    return preset.output_files ? *preset.output_files : std::vector<Json>{};
}

PresetFlags flags_of(const PresetRecord& preset) {
    PresetFlags flags;
    const Json& recognition = speech_recognition(preset);
    for (const char* key : {"type", "uuid", "language"}) {
        const auto found = recognition.find(key);
        // One set member is enough. A record holding only the language "auto" counts as
        // transcribing, while empty strings and nulls in all three do not.
        if (found != recognition.end() && is_set(*found)) flags.transcribes = true;
    }
    // Show notes are made from the recognised speech, so the flag is dropped when nothing is
    // transcribed; later code can rely on shownotes implying transcribes.
    flags.shownotes = flags.transcribes && is_exactly(recognition, "shownotes", true);
    for (const Json& file : output_files(preset)) {
        const std::string format = text_member(file, "format");
        // Kept apart from `transcribes` because a preset can list text files without recognition
        // settings; either flag brings in the file list and the advice on results.
        if (format == "speech" || format == "subtitle" || format == "transcript") flags.text_files = true;
    }
    return flags;
}

bool has_transcript(const PresetRecord& preset, const char* ending) {
    const auto files = output_files(preset);
    return std::any_of(files.begin(), files.end(), [&](const Json& file) {
        return text_member(file, "format") == "transcript" && text_member(file, "ending") == ending;
    });
}

// Gives the general advice on when to use a preset. It depends only on the flags, so a default set
// of flags yields the plain sentence for regular programmes.
std::string when_text(const PresetFlags& flags) {
    std::string when;
    if (flags.transcribes) {
        when =
            "Use this for spoken recordings such as interviews, lessons or podcasts when you also want a "
            "written "
            "version to read, search or use when preparing accessible material.";
        if (flags.shownotes) {
            when +=
                " The summary and chapter list can help people find the part of a longer recording that "
                "interests them.";
        }
    } else {
        when = "Use a preset for a regular programme or similar recordings.";
    }
    return when + PARAGRAPH +
           "Use Up or Down Arrow to select a preset. Preset actions, Shift+F10 or the Applications key opens "
           "editing and deletion; Delete asks for confirmation before deleting a saved preset.";
}

// Builds the part specific to a saved preset, in a fixed order: how custom choices combine with
// it, transcription, sound settings, finished files. Each block brings its own leading paragraph
// break, so leaving one out leaves no gap.
std::string saved_preset_detail(const PresetRecord& preset, const PresetFlags& flags) {
    std::string detail =
        "Your custom choices replace the corresponding preset settings; other saved settings remain in use. "
        "Selecting a preset does not clear custom choices already made on this tab.";
    const Json& recognition = speech_recognition(preset);
    const bool whisper = text_member(recognition, "type") == "whisper";
    if (flags.transcribes) {
        detail += PARAGRAPH;
        detail +=
            "This preset asks Auphonic to turn the spoken words into written text, called a transcript.";
        if (flags.shownotes) {
            detail += PARAGRAPH;
            detail +=
                "It also asks for a summary of the main points and automatic chapter marks. Chapter marks "
                "name "
                "the sections of a recording and give their start times, so listeners can jump to a topic in "
                "a "
                "player that supports chapters. Auphonic chooses those times from the speech; you do not "
                "enter "
                "them yourself.";
        }
        if (text_member(recognition, "language") == "auto") {
            detail += PARAGRAPH;
            detail += "Auphonic will try to recognise the language automatically.";
        }
        // Starts with a space and no paragraph break, so it continues whichever paragraph came
        // before it.
        if (whisper) {
            detail +=
                " It uses Auphonic's own speech service, so no separate transcription account is needed.";
        }
        // One shared notice for two conditions, so a preset with both show notes and whisper
        // mentions paid usage once.
        if (flags.shownotes || whisper) {
            detail += PARAGRAPH;
            detail +=
                "These features require paid Auphonic usage. Processing still uses your Auphonic allowance.";
        }
    }
    const std::string sound = preset_summary(preset);
    if (!sound.empty()) {
        detail += std::string(PARAGRAPH) + "Saved sound settings:" + PARAGRAPH + sound;
    } else if (!flags.transcribes && !flags.text_files) {
        // Reached only when there is nothing else to tell: no sound line, no transcription and no
        // text files. A preset listing just an MP3 file also ends up here.
        detail += std::string(PARAGRAPH) + "No description is available for this preset.";
    }
    // Files are listed only when transcription or text files are involved; a purely audio preset
    // gets no list here.
    if (flags.transcribes || flags.text_files) {
        const std::string files = preset_output_summary(output_files(preset), flags.shownotes);
        if (!files.empty()) detail += std::string(PARAGRAPH) + "Saved finished files:" + PARAGRAPH + files;
    }
    return detail;
}

std::string getting_results(const PresetRecord& preset, bool output_overridden) {
    std::string text = std::string(PARAGRAPH) + "Getting the results:" + PARAGRAPH;
    // This sentence comes first because an override changes what the following instructions will
    // produce.
    if (output_overridden) {
        text += "Your current Output settings replace the preset's saved files with one audio file. ";
    }
    text +=
        "In Output settings, choose Use preset output files; otherwise MP3 at 320 kbps, then accept with OK. "
        "Choosing a specific audio format replaces the saved file list. For a complete test, start a normal "
        "production with a short recording; Audition requests only a WAV audio sample.";
    text += PARAGRAPH;
    text +=
        "Finished files download to your outputs folder. Back in the main window, press Alt+U to open that "
        "folder. ";
    // HTML takes precedence: a preset with both endings gets only the browser advice, and one with
    // neither gets no line about opening a transcript.
    if (has_transcript(preset, "html")) {
        text += "Open the HTML transcript in your web browser. ";
    } else if (has_transcript(preset, "txt")) {
        text += "Open the text transcript in a text editor. ";
    }
    text +=
        "To retrieve files later, select the production in History and press Enter, then use the Arrow keys "
        "to "
        "choose a file and Tab to Download selected file. Press Enter or Space to save it.";
    return text;
}

std::string what_to_check(bool shownotes) {
    std::string text =
        std::string(PARAGRAPH) + "What to check:" + PARAGRAPH +
        "Listen to the processed sound and compare the transcript with the recording, especially "
        "people's names, numbers and unfamiliar words. Correct mistakes before sharing the text.";
    // The leading space joins this to the paragraph above; it is added only when a summary and
    // chapters were requested.
    if (shownotes) {
        text +=
            " Check that the summary is accurate and the chapter titles and times match the topics being "
            "discussed.";
    }
    return text +
           " This app downloads the results; read or edit the text in a suitable browser or editor. Changing "
           "the "
           "audio output format does not turn transcription off; choose a different preset if you do not "
           "want it.";
}

// The line for a treatment switch: `on` text, `off` text, or nothing when the
// value is not exactly true or false.
std::optional<std::string> switch_line(const Json& algorithms, const char* key, std::string on,
                                       std::string off) {
    // Three outcomes come from two exact tests: true gives `on`, false gives `off`, and a missing
    // or non-boolean value gives nothing, so the summary claims nothing about it.
    if (is_exactly(algorithms, key, true)) return on;
    if (is_exactly(algorithms, key, false)) return off;
    return std::nullopt;
}

std::string by_method(const Json& algorithms, const char* key,
                      const std::map<std::string, std::string>& lines, const std::string& otherwise) {
    // A missing or unfamiliar method finds no entry and yields `otherwise`, so a method added by
    // the service still gets a true, if general, sentence.
    const auto found = lines.find(text_member(algorithms, key));
    return found == lines.end() ? otherwise : found->second;
}

std::string with_ending_label(const std::string& name, const std::string& ending,
                              const std::map<std::string, std::string>& labels, const std::string& rest) {
    // The label is optional: the ending "srt" gives "Subtitles (SRT): words with timings", and an
    // ending not in the map gives "Subtitles: words with timings".
    const auto found = labels.find(ending);
    return name + (found == labels.end() ? "" : " (" + found->second + ")") + rest;
}

// The description of one output file, or nothing for an unknown format.
std::optional<std::string> describe_file(const Json& file, bool shownotes) {
    // Several formats may share a name. "mp3" and "mp3-vbr" both read "MP3", so their descriptions
    // are identical and preset_output_summary lists them once.
    static const std::map<std::string, std::string> AUDIO_NAMES = {
        {"mp3", "MP3"},
        {"mp3-vbr", "MP3"},
        {"wav", "WAV"},
        {"wav-24bit", "24-bit WAV"},
        {"aac", "AAC"},
        {"flac", "FLAC"},
        {"opus", "Opus"},
        {"vorbis", "Ogg Vorbis"},
        {"alac", "Apple Lossless"},
    };
    const std::string format = text_member(file, "format");
    const std::string ending = text_member(file, "ending");
    if (const auto audio = AUDIO_NAMES.find(format); audio != AUDIO_NAMES.end()) {
        return audio->second + " audio: the processed recording for listening.";
    }
    if (format == "transcript") {
        std::string text;
        if (ending == "html") {
            text = "HTML transcript: a document you can open in a web browser to read the spoken words.";
        } else if (ending == "txt") {
            text = "Text transcript: the spoken words in a file you can read or edit in a text editor.";
        } else {
            text = "Transcript: a written version of the spoken words.";
        }
        // Added for every transcript ending, since the show notes are a property of the preset and
        // not of a single file.
        if (shownotes) text += " This also includes the generated summary and chapter list.";
        return text;
    }
    if (format == "subtitle") {
        return with_ending_label(
            "Subtitles", ending, {{"vtt", "WebVTT"}, {"webvtt", "WebVTT"}, {"srt", "SRT"}},
            ": words with timings, for a compatible player to show alongside the recording.");
    }
    if (format == "speech") {
        return with_ending_label("Speech data", ending, {{"json", "JSON"}, {"xml", "XML"}},
                                 ": the recognised words and related details for other software to use.");
    }
    // An unknown format is left out of the summary instead of being described by guesswork.
    return std::nullopt;
}

}  // namespace

std::string preset_summary(const PresetRecord& preset) {
    // Without an algorithms object there is nothing to describe, and the empty result lets the
    // caller choose its own wording.
    if (!preset.algorithms || !preset.algorithms->is_object()) return {};
    const Json& algorithms = *preset.algorithms;
    std::vector<std::optional<std::string>> lines;
    lines.push_back(switch_line(algorithms, "leveler", "Balances quiet and loud passages.",
                                "Speaker balancing is switched off."));
    lines.push_back(switch_line(algorithms, "normloudness", "Adjusts overall loudness towards a target.",
                                "Overall loudness normalization is switched off."));
    // The method sentence is worked out before the switch is examined, and is discarded when
    // denoise is false or absent. With denoise true and the method "static", the line reads
    // "Reduces steady noise while aiming to keep music and atmosphere."
    lines.push_back(switch_line(
        algorithms, "denoise",
        by_method(algorithms, "denoisemethod",
                  {{"dynamic", "Reduces background distractions while aiming to keep voice and music."},
                   {"speech_isolation", "Isolates speech, removing other sound including music."},
                   {"static", "Reduces steady noise while aiming to keep music and atmosphere."},
                   {"classic", "Uses quiet pauses to identify and reduce steady noise."}},
                  "Noise reduction is enabled."),
        "Noise reduction is switched off."));
    // Works like noise reduction: the filter method matters only while filtering is exactly true.
    lines.push_back(switch_line(
        algorithms, "filtering",
        by_method(algorithms, "filtermethod",
                  {{"hipfilter", "Reduces low rumble."},
                   {"autoeq", "Adjusts each speaker's tone automatically."},
                   {"bwe", "Adjusts voice tone and reconstructs higher sounds in muffled speech."},
                   {"studiovoice",
                    "Uses Studio Voice Beta to reconstruct voice sound; audition for unwanted changes."}},
                  "Voice filtering is enabled."),
        "Voice filtering is switched off."));
    std::string summary;
    for (const auto& line : lines) {
        if (!line) continue;
        // The newline goes in front of every line but the first one written, so skipped treatments
        // leave neither blank lines nor a trailing break.
        if (!summary.empty()) summary += "\n";
        summary += *line;
    }
    return summary;
}

std::string preset_output_summary(const std::vector<nlohmann::json>& output_files, bool shownotes) {
    std::vector<std::string> descriptions;
    for (const Json& file : output_files) {
        if (!file.is_object()) continue;
        const auto description = describe_file(file, shownotes);
        if (!description) continue;
        // Compares the finished sentences, not the formats, and keeps the first occurrence, so the
        // order of the preset's files is preserved. The linear search suits such short lists.
        if (std::find(descriptions.begin(), descriptions.end(), *description) != descriptions.end()) continue;
        descriptions.push_back(*description);
    }
    std::string summary;
    for (const std::string& description : descriptions) {
        if (!summary.empty()) summary += PARAGRAPH;
        summary += description;
    }
    return summary;
}

std::string preset_help(const std::string& selected_name, const PresetRecord* preset,
                        bool output_overridden) {
    // The null test comes first and protects the dereference. A record equal to a
    // default-constructed one is treated like no record at all.
    const bool no_record = preset == nullptr || *preset == PresetRecord{};
    // Flags are taken from an entry without a uuid as well, so its "when" text reflects its own
    // settings even though the saved-preset sections are left out.
    const PresetFlags flags = no_record ? PresetFlags{} : flags_of(*preset);
    // `saved` implies a non-null preset, which the dereferences below depend on.
    const bool saved = !no_record && !preset->uuid.empty();

    std::string detail;
    if (no_record) {
        detail =
            "Presets are not loaded yet. Save your access key in Preferences, or use Refresh presets, before "
            "choosing a saved setup.";
    } else if (!saved) {
        detail =
            "No saved preset is selected. Your custom choices are used, and Auphonic supplies defaults for "
            "unspecified settings. Choose Off or Disabled explicitly when you want to switch a treatment "
            "off.";
    } else {
        detail = saved_preset_detail(*preset, flags);
    }

    const Topic topic{
        .what =
            "A preset is a saved group of settings. Choosing one lets you reuse those settings without "
            "choosing "
            "them individually each time.",
        .when = when_text(flags),
        .listen = "",
        .choices = {},
    };
    std::string help = render_topic(topic, selected_name, detail);
    // Both closing sections begin with their own paragraph break, so they can be appended directly
    // to the rendered topic.
    if (saved && (flags.transcribes || flags.text_files)) help += getting_results(*preset, output_overridden);
    // Needs actual transcription: a preset that only lists text files gets the advice on results
    // but not the advice on checking a transcript.
    if (saved && flags.transcribes) help += what_to_check(flags.shownotes);
    return help;
}

}  // namespace tarnwick
