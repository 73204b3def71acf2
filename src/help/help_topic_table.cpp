// The help topics of the settings dialogs' choice controls, filed under each
// choice's toolkit name. Written to be heard: plain, complete sentences.

#include "help/help_data.h"

namespace tarnwick::help_data {

namespace {

// Shared by the topics "Compression method" and "Compression", so an edit here changes the help of
// both. The wording therefore has to suit a single recording as well as selected tracks. These
// shared texts are constexpr pointers to string literals, which are set before any code runs; that
// is why they can stay at namespace scope and still be ready if topic_table is called during
// static initialisation. A std::string here could need construction at run time and might not be
// ready by then.
constexpr const char* COMPRESSION_WHAT =
    "Compression controls brief loud moments, such as an emphatic word or a sudden laugh. It has nothing to "
    "do with file size.";
// Goes in the third position of the same two topics, after the advice on when to use the setting.
// The phrase "Compression off" has to work in both places: in "Compression method" it is the exact
// label of a choice, while in "Compression" the matching choice is labelled just "Off" and the
// phrase reads as a plain description. Renaming either label means checking this sentence as well.
constexpr const char* COMPRESSION_LISTEN =
    "Listen to the loudest words. They should be comfortable without the voice sounding squeezed or "
    "tiring. Compression off can still leave broader balancing active.";

// Used by "Loudness measurement" and "Final mix loudness measurement", which also share
// MEASUREMENT_CHOICES. The warning follows from the "Dialog loudness" choice: it measures only
// passages detected as speech, so music does not count towards the level that is brought to the
// target and can end up well above it. If the choices change, this advice has to be checked
// against them.
constexpr const char* MEASUREMENT_LISTEN =
    "A speech-based measurement can leave music much louder than you expect. Listen to any music or "
    "jingles as well as the speech.";

// Opens both "Target loudness" and "Final mix target loudness". It names no unit, because the
// target is given in LUFS or in dB RMS depending on the measurement chosen; the second text of
// "Target loudness" explains the two. The example holds on either scale: minus 16 lies 7 units
// above minus 23, so it is the louder one although 16 is the smaller number. The sign is spelled
// as a word because the text is meant to be heard, and a speech synthesiser may skip a hyphen
// before a number.
constexpr const char* TARGET_WHAT =
    "Sets the average volume that the finished programme aims at. Values closer to zero are louder, so "
    "minus 16 is louder than minus 23. This is not your computer's volume.";
// Third text of the same two target topics. The advice to keep the player volume the same matters
// because the target changes only the level in the finished file: turning the player up or down
// between two programmes would hide or exaggerate the very difference the listener is trying to
// judge.
constexpr const char* TARGET_LISTEN =
    "A louder target is not better by itself, and it does not guarantee that a publisher will accept the "
    "programme. Compare the result with other programmes at the same player volume.";

}  // namespace

// Holds the topics in two levels: the outer key is the name of a choice control, and the topic
// under it carries its own list of choices. The nesting is needed because labels repeat with
// different meanings. "Off" occurs in "Denoising method", "Electrical hum reduction" and
// "Compression", "Automatic" in "Role in mix" and "Compression", and "Enabled" and "Disabled" in
// both the leveler and the normalization topics. A choice can therefore be explained only when its
// control is known too; a single flat map of labels would keep one explanation for "Off" and lose
// the others.
const std::map<std::string, Topic>& topic_table() {
    // Local, so that it exists whenever the table is first built.
    static const std::vector<std::pair<std::string, std::string>> MEASUREMENT_CHOICES = {
        {"Program loudness", "Measures the whole programme, including speech and music."},
        {"Dialog loudness",
         "Measures only the passages detected as speech. Use it when the receiving service asks for a "
         "speech-based measurement."},
        {"RMS for Audible or ACX",
         "RMS is another measure of average level, used by audiobook destinations that ask for it. The "
         "target "
         "is then given in dB RMS rather than LUFS."},
    };
    // Each topic is filled by position: what the setting does, when to use it, what to listen for,
    // then label and explanation pairs. Swapping two of the first three texts still compiles and
    // gives the wrong help. An empty {} in fourth place, as in "Track gain", means that no choice
    // has its own explanation. A list may also be partial: "Output bitrate" explains two special
    // choices but no numeric rate, so a reader of the table must expect labels without an entry.
    // Commas and semicolons belong to a label, as in "WAV, 16-bit". A repeated topic key is
    // dropped silently, keeping the first.
    static const std::map<std::string, Topic> TABLE = {
        {"Denoising method",
         {"Denoising reduces unwanted background sound, so that the recording is easier to follow.",
          "Choose the method by the sounds you want to keep as well as by the noise you want to reduce.",
          "Compare the result with the unprocessed recording. The voice should sound natural, and nothing "
          "you "
          "wanted should be gone.",
          {{"Off",
            "Switches denoising off. Use it for a clean recording, or when the background sound belongs to "
            "the programme. Noise, reverb and breath amounts are ignored while this is Off."},
           {"Dynamic denoiser; keeps voice and music",
            "Keeps speech and music while reducing changing distractions such as traffic, wind, crowds or "
            "clinking dishes. It may also remove wanted effects and atmosphere, so take care with drama or "
            "outdoor recordings."},
           {"Speech isolation; removes music and ambience",
            "Keeps the voice and removes everything else, including music and the sound of the room or "
            "location. Use it for an interview recorded in a busy public place. Do not use it when music, "
            "jingles, effects or atmosphere belong to the programme."},
           {"Static denoiser; works without a quiet section; keeps music and ambience",
            "Reduces steady or slowly changing noise, such as a fan or hiss, and can reduce room echo. It "
            "keeps music, effects and atmosphere. It needs no quiet section, so it suits recordings with "
            "music throughout. It is not meant for sudden noises or breaths."},
           {"Classic denoiser; automatically uses quiet sections; no separate sample file",
            "Learns the steady hiss or hum from quiet moments and reduces it elsewhere. You do not give a "
            "separate noise sample. Use it for a recording without music that has a pause containing only "
            "the noise."}}}},
        {"Noise reduction amount",
         {"Sets how strongly background noise is reduced. A gentle amount leaves more noise; a strong amount "
          "removes more.",
          "Increase the amount if noise remains, and lower it if the voice loses its character. Numbered "
          "amounts are in decibels, written dB; a larger number allows more reduction.",
          "Strong reduction can make speech sound watery, hollow or unnatural. A little remaining noise may "
          "be better than a damaged voice.",
          {}}},
        {"Reverb reduction amount",
         {"Reverb is the lingering sound of the room after each word. Reducing it brings a distant voice "
          "closer.",
          "Use it when echo makes words run together. It works with Dynamic, Speech isolation and Static "
          "denoising. Numbered amounts are in dB, and a higher number is stronger.",
          "Listen to the ends of words and to the pauses. Speech should be clearer without the voice "
          "sounding "
          "hollow or the room sounding dead.",
          {}}},
        {"Breath reduction amount",
         {"Reduces breathing sounds between words. It does not cut out pauses.",
          "Use it for distracting breaths close to the microphone. Leave it Off when breathing is part of "
          "the "
          "content, as in a breathing exercise. It works with Dynamic denoising and Speech isolation. "
          "Numbered amounts are in dB.",
          "Breaths should be less distracting, and the starts and ends of words should stay complete.",
          {}}},
        {"Electrical hum reduction",
         {"Reduces a continuous, low electrical buzz. This is different from traffic, talking or the rushing "
          "sound of a fan.",
          "Use with Classic denoising when a steady electrical buzz is audible. Auto frequency is a good "
          "starting point.",
          "Listen to the pauses and to low speech. There should be less buzz without the voice sounding "
          "thinner.",
          {{"Off", "Switches off this separate hum treatment; it does not switch off other noise reduction."},
           {"Auto frequency", "Lets Auphonic identify the pitch of the electrical hum."},
           {"50 hertz",
            "Treats a buzz that repeats 50 times a second, which is often mains electricity in the UK and "
            "Europe."},
           {"60 hertz",
            "Treats a buzz that repeats 60 times a second, which is often mains electricity in North "
            "America."}}}},
        {"Voice filtering and enhancement",
         {"Changes the tone of a voice, for example when it sounds boomy, thin, muffled or sharp. This is "
          "separate from loudness.",
          "Use it only for a problem you can hear.",
          "Listen to familiar words and to consonants. The speaker should still be recognisable.",
          {{"High-pass filter",
            "Reduces low rumble, such as vibration from a desk, without thinning a deep voice."},
           {"Voice AutoEQ",
            "Automatically balances the low and high sounds of each speaker; EQ means equalisation. Use it "
            "for muddy or sharp voices, or when the tone changes as a speaker moves."},
           {"Voice AutoEQ plus bandwidth extension",
            "Also adds reconstructed higher sounds to muffled telephone or old recordings. Listen for "
            "consonants that sound harsh or artificial."},
           {"Studio Voice Beta; may alter voices",
            "Reconstructs the sound of the voice extensively, to repair badly damaged speech. It is a beta "
            "and can change a voice's character, so audition it first. A confirmation appears when you "
            "accept this choice."},
           {"Disable filtering",
            "Switches off this tone treatment. Noise reduction, leveling and overall loudness can still be "
            "used separately."}}}},
        {"Adaptive leveler on or off",
         {"Balances quiet and loud parts within the recording, for example a loud interviewer and a quiet "
          "guest.",
          "Use it when you keep reaching for the volume as the speakers change. It is different from "
          "loudness "
          "normalization, which sets the overall volume.",
          "Every speaker should be easy to follow, and emphasis should still sound natural.",
          {{"Enabled",
            "Balances speakers and sections without raising what is identified as background noise."},
           {"Disabled",
            "Keeps this balancing switched off. Saved strength and compression choices are ignored until "
            "leveling is enabled again."}}}},
        {"Adaptive leveler strength",
         {"Sets how firmly quiet and loud passages are brought together. It is not a playback volume.",
          "Raise it for a quiet speaker, and lower it if the performance becomes too even. Choosing a "
          "strength enables leveling unless Adaptive leveler on or off is explicitly Disabled.",
          "Listen to an exchange between speakers and to an expressive passage.",
          {}}},
        {"Compression method",
         {COMPRESSION_WHAT,
          "Use more control when loud words are uncomfortable, and less where expression matters. Choosing a "
          "method enables the leveler unless it is explicitly Disabled.",
          COMPRESSION_LISTEN,
          {{"Automatic compression", "Lets Auphonic decide how much control the recording needs."},
           {"Soft compression", "Uses gentle control and keeps more of the original changes in expression."},
           {"Medium compression", "Applies a moderate amount of control for more even speech."},
           {"Hard compression",
            "Uses strong control for very even speech. It may make an expressive performance sound flat."},
           {"Compression off",
            "Switches off this control of brief loud moments. The leveler can still balance longer "
            "passages."}}}},
        {"Loudness normalization",
         {"Adjusts the overall volume of the finished programme towards a target, so that your episodes play "
          "at a similar volume.",
          "Use it for a series, or when the receiving service sets a loudness target. It does not balance a "
          "quiet guest against a loud interviewer.",
          "Compare the result with another episode at the same player volume.",
          {{"Enabled", "Uses Loudness measurement and Target loudness to set the overall result."},
           {"Disabled",
            "Switches off this overall adjustment. The measurement and target choices are ignored while this "
            "is Disabled. Other processing may still change the sound."}}}},
        {"Loudness measurement",
         {"Chooses how the programme is measured before its overall volume is adjusted.",
          "Use the method your destination asks for, or Program loudness when nothing special applies. "
          "Choosing a method enables normalization unless it is explicitly Disabled.",
          MEASUREMENT_LISTEN, MEASUREMENT_CHOICES}},
        {"Target loudness",
         {TARGET_WHAT,
          "Choose the value required by the receiving service. LUFS measures perceived loudness; RMS "
          "measures "
          "an average level. Choosing a target enables normalization unless it is explicitly Disabled.",
          TARGET_LISTEN,
          {}}},
        {"Output format",
         {"Chooses the type of finished file. Your source recording stays untouched, and the format does not "
          "depend on the source's format: a WAV recording can become an MP3.",
          "Choose what the receiving player or service accepts. Choosing a specific format replaces the "
          "preset's output list with one file in that format.",
          "Listen to a downloaded result in the player your audience uses. For video, check that the picture "
          "is present and in time.",
          {{"Use preset output files; otherwise MP3 at 320 kbps",
            "Keeps the preset's output files. If there are none, the app adds an MP3 at 320 kbps. The "
            "separate bitrate choice has no effect with this option."},
           {"MP3",
            "Creates a compact MP3 file that almost every player supports. Some sound information is "
            "discarded to keep the file small."},
           {"AAC audio, M4A file", "Creates audio-only AAC sound in an M4A file."},
           {"AAC audio, MP4 file",
            "Uses AAC sound in an MP4 file. This is an audio output choice; it does not request a video "
            "output."},
           {"WAV, 16-bit",
            "Creates only an uncompressed WAV file, for editing or for sharing with another editor. It is "
            "much larger than an MP3, and the bitrate control is unavailable. A sampling rate such as 44,100 "
            "Hz is different from a bitrate, and it cannot be chosen in this app."},
           {"WAV, 24-bit",
            "Like WAV, 16-bit, but with finer level detail for further production. The file is larger, and "
            "it cannot restore detail that the recording never had. The bitrate control is unavailable, and "
            "the sampling rate cannot be chosen."},
           {"FLAC",
            "Creates a lossless file that is usually smaller than WAV. Check that your destination accepts "
            "FLAC. The bitrate control is unavailable, and the sampling rate cannot be chosen."},
           {"Opus",
            "Creates compact Opus audio. Check that your destination can play it, particularly older "
            "players."}}}},
        {"Output bitrate",
         {"Sets how much data per second MP3, AAC or Opus sound uses, in kbps, which means kilobits per "
          "second. A higher bitrate keeps more detail and makes larger files.",
          "Choose a specific MP3, AAC or Opus format first; the rates offered depend on the format. This "
          "control is unavailable for WAV, FLAC or a preset's existing output list. It does not select a "
          "sampling rate.",
          "At low settings, listen for swishing sounds, rough consonants or metallic-sounding music.",
          {{"Use format default",
            "Auphonic chooses the default bitrate for your selected format. This does not change the chosen "
            "format or create another output file."},
           {"Not used with this output choice",
            "The selected output does not use this bitrate control. Choose MP3, AAC or Opus to make it "
            "available."}}}},
        {"Role in mix",
         {"Sets how these tracks sit among the others. Foreground is the main sound; background supports it.",
          "For example, put a narrator in the foreground and music in the background. These choices apply to "
          "every selected track, not every track in the list.",
          "Listen to where speech begins and ends.",
          {{"Automatic",
            "Lets the service classify each passage: speech is treated as foreground, and music as either "
            "foreground or background."},
           {"Foreground",
            "Treats this track as a main sound. Its passages can be balanced individually, which may change "
            "volume differences you made earlier."},
           {"Background", "Keeps this track softer than the foreground speech, as supporting sound."},
           {"Ducking background",
            "Automatically lowers this track while speakers on other tracks are active. This is called "
            "ducking. It is useful for music underneath a narrator."},
           {"Unchanged",
            "Keeps the relative volume changes within this track, such as prepared music fades. Its overall "
            "level can still be fitted to the foreground tracks; it does not bypass all processing."}}}},
        {"Track gain",
         {"Raises or lowers the selected tracks by a fixed amount, in dB.",
          "Use a small change to get a different balance. A negative value is quieter, zero makes no change, "
          "and a positive value is louder. Other leveling still affects the balance.",
          "Listen to the loudest moments, and listen for harsh distortion after raising the gain.",
          {}}},
        {"Compression",
         {COMPRESSION_WHAT,
          "Use gentle control for natural speech or stronger control for sudden loud words. The choice "
          "applies to every selected track.",
          COMPRESSION_LISTEN,
          {{"Automatic", "Lets Auphonic decide how much control each track needs."},
           {"Soft", "Gently controls brief loud moments."},
           {"Medium", "Applies a moderate amount of control."},
           {"Hard", "Uses strong control, which may sound less natural."},
           {"Off", "Switches off compression for these tracks."}}}},
        {"Final mix loudness measurement",
         {"Chooses how the completed mix is measured before its overall volume is adjusted.",
          "Use the measuring method required by your destination. An explicit method or target enables final "
          "loudness normalization.",
          MEASUREMENT_LISTEN, MEASUREMENT_CHOICES}},
        {"Final mix target loudness",
         {TARGET_WHAT,
          "Sets the target for the completed mix, after the tracks have been combined. Use the destination's "
          "required value. An explicit target enables final loudness normalization.",
          TARGET_LISTEN,
          {}}},
    };
    // By this point both statics exist. MEASUREMENT_CHOICES has to stay declared above TABLE,
    // since the initialiser of TABLE reads it for two topics; at exit the order reverses and TABLE
    // is destroyed first. Later calls skip both initialisers and return the same object, so a
    // reference taken from an earlier call stays valid until static objects are destroyed. If
    // building TABLE throws, MEASUREMENT_CHOICES is kept and the next call tries only TABLE again.
    // Several texts describe how settings affect one another, for example that choosing a target
    // enables normalization unless it is Disabled, so a change to such a rule has to be carried
    // into each topic that states it.
    return TABLE;
}

}  // namespace tarnwick::help_data
