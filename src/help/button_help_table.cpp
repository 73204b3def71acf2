// Help for buttons, filed under the button's accessible name, which equals its
// visible label. Written to be heard: whole sentences, paragraphs separated by
// one blank line.

#include "help/help_data.h"

namespace tarnwick::help_data {

// Supplies the full help texts of buttons, looked up by exact label. The same texts can also feed
// the brief form: where the brief table has no entry for a button, first_sentence takes the
// opening sentence, so that sentence has to make sense when heard alone. "Download selected
// output", for example, has no brief entry and yields "Saves the file highlighted in Available
// outputs through a Save dialogue." A heading such as "What this does:" is skipped only if it ends
// in a colon and a blank line follows it, as in "Processing settings".
const std::map<std::string, std::string>& button_help_table() {
    // Adjacent literals are joined with nothing between them, so each piece that continues a
    // sentence carries its own trailing space. Texts name other controls by their labels, such as
    // Open status report or Final mix and output settings, and quote shortcuts and limits such as
    // three minutes or at most ten; these are plain words, so a changed label, key or limit must
    // be edited here by hand. main_window_button_help answers labels that start with "Refresh "
    // and end with " presets", or end with " preset actions", before it asks for a table entry.
    // "Refresh production history" has neither ending, so it needs its entry here.
    static const std::map<std::string, std::string> TABLE = {
        {"Open status report",
         "Opens the complete latest status or error message in a reading window. Use it to review an "
         "announcement you missed, or to copy a problem for someone who is helping you.\n\n"
         "Read with the Arrow keys, return to the start with Control+Home, and copy with Control+A then "
         "Control+C. Escape closes the window without repeating the operation."},
        {"Download selected output",
         "Saves the file highlighted in Available outputs through a Save dialogue. An existing file is never "
         "replaced, so choose a new name if the name is taken.\n\n"
         "Use it for the results of earlier productions loaded from History, or after a failed automatic "
         "download; nothing is processed again. Productions finished in Tarnwick download automatically. "
         "Control+F6 returns to the last control you used."},
        {"Open outputs folder",
         "Opens the folder where finished files are downloaded automatically, in your file manager. "
         "Control+Comma lets you change this folder in Preferences. Files you downloaded yourself may be "
         "in another folder."},
        {"Browse for singletrack audio or video file",
         "Chooses one existing recording. A single file may hold several speakers, music or stereo sound. "
         "Pick the file, or type its path and press Enter, then check the file name and title. Choosing a "
         "file uploads nothing.\n\n"
         "The chooser starts in the folder of the last recording selection you accepted, also after a "
         "restart; Singletrack, Batch and Multitrack share this folder. Cancel leaves that folder as it was. "
         "Choosing a recording does not change where finished files go."},
        {"Processing settings",
         "What this does:\n\n"
         "Opens the choices for background sound, voice tone, balance between speakers and overall loudness. "
         "Shift+F1 on each setting explains it. Use preset leaves a choice to the selected preset, or to the "
         "service's defaults when you use no preset.\n\n"
         "When to use it:\n\n"
         "Open it after listening to your recording, when something needs a different treatment from the "
         "preset's. OK keeps your choices until Tarnwick closes; Cancel keeps the previous ones. Opening or "
         "accepting this window uploads and processes nothing."},
        {"Output settings",
         "Chooses the type of finished file, for example MP3 for listening or WAV for editing. You can keep "
         "the preset's output files or request one file in a format you choose. OK saves your choice until "
         "Tarnwick closes, and Cancel keeps the previous choices. Neither starts processing."},
        {"Save current settings as singletrack preset",
         "Creates a new preset in your Auphonic account from your explicit custom processing and "
         "audio-output "
         "choices. You give it a name, for example Weekly interview, and the new preset is selected after "
         "the "
         "preset list is refreshed.\n\n"
         "Programme information, artwork and choices inherited from another preset are not saved. This needs "
         "an internet connection, and it uploads no recording."},
        {"Audition singletrack settings",
         "Processes a sample so that you can hear the settings before a full run. The source must be an "
         "uncompressed PCM WAV file. The sample starts at the beginning and lasts up to three minutes; a "
         "shorter file is used whole. After you confirm, the sample is uploaded, which may use credit.\n\n"
         "The player offers Play and Stop. Return to settings goes back to the main window, and Use settings "
         "and process full production starts a separate full production. Auditions are WAV files and tell "
         "you nothing about the final encoding."},
        {"Start singletrack production",
         "Creates the finished version of your recording from this tab's preset and custom choices. An "
         "upload "
         "confirmation comes first. This needs an internet connection and may use credit. The finished files "
         "download automatically, and your source file stays as it is."},
        {"Browse for batch audio or video files",
         "Adds recordings that share the same settings. Each one becomes a separate production; they are "
         "never joined together. Adding files uploads nothing. Audition a representative recording on the "
         "Singletrack page first.\n\n"
         "The chooser starts in the same remembered folder as the singletrack chooser."},
        {"Remove selected batch files",
         "Takes the selected entries out of the batch without deleting any file. Hold Control with the Arrow "
         "keys and press Control+Space to select several. Start batch processing uses every entry that is "
         "left."},
        {"Batch processing settings",
         "Chooses the sound treatments for every file of the batch. Shift+F1 on each setting explains it. OK "
         "keeps your choices until Tarnwick closes, and Cancel keeps the previous choices. This window "
         "uploads "
         "and processes nothing."},
        {"Batch output settings",
         "Chooses the finished file type for every recording of the batch. A specific format replaces the "
         "preset's output files with one file per production. Choose OK to keep your choice or Cancel to "
         "keep "
         "the previous one. This does not start the batch."},
        {"Continue the interrupted batch",
         "Shown when Tarnwick was closed, or the computer stopped, in the middle of a batch. Sends the files "
         "of that batch that were not sent yet, with the preset and the processing and output choices the "
         "batch began with, into its outputs folder. Its report covers every file of the batch, also those "
         "finished before the interruption.\n\n"
         "Files that were already at Auphonic when the batch stopped are not sent again: Check unfinished "
         "productions in the Options menu downloads them."},
        {"Start batch processing",
         "Processes every listed file with this tab's settings, whatever is selected. Each production "
         "is named after its file. Confirm the upload notice first; the finished files download "
         "automatically.\n\n"
         "Files upload one at a time in list order, and Auphonic processes the ones already sent meanwhile, "
         "as many at once as keep the uploads going, at most ten. If one file fails, the failure is recorded "
         "and the others still run. Cancel "
         "stops the upload and the processing under way and starts nothing new. The final report lists the "
         "successes in list order, where their files were saved, and the failures; read it before you retry "
         "anything."},
        {"Browse for multitrack audio files",
         "Adds separate recordings that play together, for example one microphone file for each speaker and "
         "a music file. They must already line up in time, because there is no timeline. Add at least two. "
         "Adding files uploads and changes nothing.\n\n"
         "The chooser starts in the same remembered folder as the other recording choosers."},
        {"Remove selected tracks",
         "Takes the selected tracks out of the list without deleting any file. Hold Control with the Arrow "
         "keys and press Control+Space to select several. At least two tracks are needed to start a "
         "production or an audition."},
        {"Mix settings for selected tracks",
         "Opens Role in mix, Compression and Track gain for the selected tracks; Shift+F1 explains each of "
         "them.\n\n"
         "With several tracks selected, the first track's choices are shown. A control you change applies to "
         "every selected track, and a control you leave alone keeps each track's own choice. OK saves until "
         "Tarnwick closes; Cancel changes nothing."},
        {"Processing settings for selected tracks",
         "Chooses the sound treatments for the selected tracks. With several tracks selected, a control you "
         "change applies to all of them and a control you leave alone keeps each track's own choice. Choose "
         "OK to keep your choices or Cancel to keep the previous ones. Overall loudness belongs to Final mix "
         "and output settings."},
        {"Final mix and output settings",
         "Chooses the overall loudness and the file type after the tracks are combined. First choose the "
         "loudness measurement and target; OK then opens the final mix output settings.\n\n"
         "Accepting that second window saves both stages. Cancelling either window keeps the previous final "
         "settings. This does not start processing."},
        {"Save current settings as multitrack preset",
         "Creates a new preset in your Auphonic account from your custom final mix, audio-output and "
         "individual track choices. This needs an internet connection, and it uploads no recording.\n\n"
         "Programme information, artwork and inherited choices are not saved. Saved tracks are identified by "
         "their track names, so reuse the same arrangement of tracks with this preset."},
        {"Audition multitrack settings",
         "Processes the first three minutes of every listed track together, or all of a shorter track. Every "
         "input must be an uncompressed PCM WAV file. All listed tracks are used, whatever is selected, and "
         "they must line up in time. After you confirm, the excerpts are uploaded, which may use credit.\n\n"
         "Return to settings and Use settings and process full production work as they do for the "
         "singletrack audition. Auditions are WAV files only."},
        {"Start multitrack production",
         "Combines every listed track, whatever is selected, using the preset, your track choices and the "
         "final mix settings. Accept the upload confirmation first. This may use credit. The finished files "
         "download automatically, and your source files stay as they are."},
        {"Refresh production history",
         "Loads the 100 most recent productions of your Auphonic account, including work made elsewhere. "
         "This "
         "needs an internet connection. Load older productions adds earlier ones.\n\n"
         "On an entry, Enter opens its files, Alt+D downloads all of them, and Alt+J reads its report. "
         "Refreshing changes and processes nothing."},
        {"Save API key securely",
         "Saves your access code, protected for your user account on this computer, so that Tarnwick "
         "connects without asking. The field then clears and your presets load.\n\n"
         "A saved key is not necessarily an accepted one: if connecting fails, read the details with Open "
         "status report. This is an API key, not your account password."},
        {"Remove saved API key",
         "Removes the access code saved for your user account on this computer, after you confirm. Tarnwick "
         "then needs a key again. Your account, presets, productions and downloads stay, and the key is not "
         "revoked on the service."},
        {"Choose outputs folder",
         "Chooses where future productions are downloaded. Pick an existing folder and accept it; Current "
         "outputs folder then shows it. The folder is remembered after Tarnwick closes. Earlier downloads "
         "stay where they are, and Cancel keeps the previous folder."},
    };
    // The map is built once, on the first call, and shared by reference; it is const, so later
    // readers need no lock and references to its texts last until static objects are destroyed at
    // exit.
    return TABLE;
}

}  // namespace tarnwick::help_data
