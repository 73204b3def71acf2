// Help for named controls that are not choices of the settings dialogs, filed
// under the control's accessible name. Written to be heard: whole sentences,
// paragraphs separated by one blank line.

#include "help/help_data.h"

namespace tarnwick::help_data {

// The first call builds the map and later calls hand back the same object. C++ runs the
// initialiser of a local static once even when several threads arrive together, and the others
// wait until it is complete. CONTROL_HELP is bound to this result and control_help_for calls the
// function again for each lookup, so both routes read one table. Keys are compared whole and by
// case: "Cancel", "Cancel operation" and "Cancel Command Centre" are three separate entries, and
// "cancel" would match none of them. When a control's accessible name changes, its key has to
// change with it, or the lookup returns nothing.
const std::map<std::string, std::string>& control_help_table() {
    // Adjacent string literals are joined with nothing between them, so a piece that continues on
    // the next line needs its own trailing space: "separate " followed by "recordings " reads
    // correctly, while "separate" would give "separaterecordings". A paragraph break is written
    // \n\n inside the text. If a key appears twice, the map keeps the first entry and drops the
    // second without an error. The order below is for reading the source only; iteration follows
    // the sorted keys and starts at "Audition result report", not "Main sections". Many texts
    // quote other controls by name, so renaming a control also means searching the texts here.
    static const std::map<std::string, std::string> TABLE = {
        {"Main sections",
         "Tarnwick has four sections. Singletrack processes one recording. Batch processes separate "
         "recordings "
         "that share the same settings. Multitrack combines separate tracks into one programme. History "
         "lists "
         "your earlier results.\n\n"
         "Control+1 to Control+4 select these sections in that order while the focus stays on Main sections. "
         "Press Tab to enter the selected page.\n\n"
         "Control+Comma opens Preferences. F1 opens the User Guide. Shift+F1 explains the focused control. "
         "Control+Shift+C opens the Tarnwick Command Centre: type an action or a shortcut, press Down Arrow "
         "to "
         "enter the matches, Enter to run one, or Escape to return without running anything.\n\n"
         "Button shortcuts act at once. For example, on a recording page Alt+B opens the file chooser and "
         "Alt+S opens the processing settings, and Alt+P moves to the preset selector. F6 moves to Available "
         "outputs, and Control+F6 returns to the last control you used on the main page."},
        {"Search commands",
         "Finds an action without your needing to know where its button is. Type part of its name, a "
         "shortcut "
         "such as Alt+B, or a page name such as Batch. The list of matches updates while you type, and "
         "searching runs nothing.\n\n"
         "Press Down Arrow to enter the matches; each one gives the action, its shortcut and its page. Enter "
         "runs the selected action, and Escape closes the Command Centre and returns you to the control you "
         "were using. Control+F brings you back here and selects the search text."},
        {"Matching commands",
         "Use Up Arrow and Down Arrow to review the matching actions; each entry gives the action's name, "
         "its "
         "shortcut and its page. An entry marked currently unavailable cannot be run yet.\n\n"
         "Enter runs the selected action. The Command Centre closes first and the right main page is shown; "
         "the usual checks and confirmations still apply. Control+F returns to the search field, and Escape "
         "closes without running anything."},
        {"Run command",
         "Closes the Command Centre and then runs the selected action, with the same effect as its button or "
         "shortcut. It is unavailable when there are no matches or when the action cannot be used at the "
         "moment. Escape returns without running anything."},
        {"Cancel Command Centre",
         "Closes the Command Centre without running a command. You return to the control you were using "
         "before opening it.\n\n"
         "Escape does the same thing."},
        {"Auphonic API key",
         "An API key is an access code that lets Tarnwick use your Auphonic account. It is not your account "
         "password. Create a key in your account on the Auphonic website, then paste it here.\n\n"
         "Choose Save API key securely, or press Enter in this field, to save it for your user account on "
         "this computer; the field then clears. If a key is already saved, leave this field empty unless you "
         "want to replace it."},
        {"Current outputs folder",
         "Shows the folder where finished files are downloaded automatically. You cannot type here. Choose "
         "outputs folder selects another folder, and Open outputs folder in the main window lets you browse "
         "the finished files. Changing the folder does not move files that were already downloaded."},
        {"Screen reader announcements",
         "How Windows screen readers hear a status, a progress step or a result while the focus stays where "
         "it is. Automatic suits NVDA, JAWS and Narrator: the screen reader's own connection when Tarnwick "
         "finds one, else a UI Automation notification, else a live region. UI Automation notifications and "
         "Live region use only that way; Both uses the two together, so a screen reader that follows both "
         "may say a message twice. Change it only if messages are missed or repeated. Saved at once."},
        {"Selected singletrack file name",
         "Shows the recording chosen for the next singletrack production. You cannot type here; Browse for "
         "singletrack audio or video file replaces it. Choosing a file uploads nothing and changes nothing. "
         "Check this name before you start a production or an audition."},
        {"Production title",
         "A name that helps you find this production later in History, for example Interview with Alex, "
         "October. It does not rename your file. Choosing a file fills an empty title with the file's name; "
         "a title you already typed stays when you choose another file."},
        {"Multitrack production title",
         "Names the combined programme in your Auphonic account and in History, for example October "
         "interview "
         "with music. Enter it before you start a production or an audition. It does not rename any track "
         "file."},
        {"Batch files",
         "Each listed file becomes its own production with the Batch preset, processing and output choices. "
         "The files are never mixed together.\n\n"
         "Hold Control with the Arrow keys and press Control+Space to select several files. Remove selected "
         "batch files takes entries out of the list without deleting any file. Start batch processing "
         "processes the whole list, whatever is selected."},
        {"Tracks",
         "The listed files play together as one programme, so they must already line up in time; there are "
         "no controls to shift a track.\n\n"
         "Hold Control with the Arrow keys and press Control+Space to select several tracks. Mix settings "
         "and "
         "Processing settings act on the selected tracks; Start and Audition use every listed track. "
         "Removing "
         "an entry does not delete its file."},
        {"Production history",
         "Lists the productions in your Auphonic account, including those made elsewhere, with title, kind, "
         "status and creation time. Enter opens the finished files of the selected production. Alt+D "
         "downloads all its files to the outputs folder, and Alt+J reads its report.\n\n"
         "Delete asks whether to remove the production and its stored files from the service permanently; "
         "your local downloads stay. The Applications key or Shift+F10 opens a menu of these actions.\n\n"
         "Refresh production history looks for newer results, and Load older productions adds earlier ones; "
         "neither reprocesses anything. F6 reaches Available outputs, and Control+F6 returns here."},
        {"Available outputs",
         "Lists the finished files of the production loaded last, not of every production. Use Up Arrow or "
         "Down Arrow to choose a file, then Download selected output to choose where to save it. Productions "
         "finished in Tarnwick also download automatically, and Open outputs folder finds those copies. "
         "History loads the results of another production.\n\n"
         "Control+F6 returns to the last control you used on the main page, also from the nearby buttons. "
         "Pressing F6 again does not change that return point. When there is no return point, Control+F6 "
         "moves to Main sections."},
        {"Status summary",
         "Shows the latest result or problem. Choose Open status report to read and copy the full message. "
         "Reading a report does not retry an operation."},
        {"Progress update",
         "Tells you the current stage: uploading, processing or downloading. During a long upload the "
         "percentage is given about every 15 seconds through speech and braille, when your screen reader "
         "supports it. For a batch it names the current file; for a multitrack production it covers all "
         "tracks together.\n\n"
         "The percentage covers only the upload, not processing or downloading, and it may repeat while a "
         "transfer pauses. A finished upload means Tarnwick is waiting for the service. Cancel operation "
         "stops the work, but the current network step may need some time to finish first."},
        {"Progress indicator",
         "Shows that the operation is still running. Its moving display is an activity indicator, not an "
         "estimate of the percentage finished.\n\n"
         "Read Progress update for the current stage."},
        {"Cancel operation",
         "Asks the running operation to stop once its current network step ends. In a batch, later files do "
         "not start. Cancelling cannot undo an upload, remove files already downloaded or guarantee a refund "
         "of processing credit. Check History before you start the same recording again."},
        {"Play audition",
         "Plays the processed WAV sample from its beginning, without uploading or processing anything more. "
         "Listen to the voice, the background and the balance. Stop audition ends playback, and Play "
         "audition "
         "starts again at the beginning. If playback cannot start, a window explains why."},
        {"Stop audition",
         "Stops the sample currently playing. It does not discard your settings or start a new production. "
         "Choose Play audition to hear the sample again from the beginning."},
        {"Use settings and process full production",
         "Accepts the settings you heard and starts a new production of the whole recording, or of all "
         "tracks, which may use more credit. No second upload confirmation follows. Choose Return to "
         "settings "
         "instead if you want to change something first."},
        {"Return to settings",
         "Closes the player and returns to the main window at the Audition button, with your choices "
         "unchanged. The temporary sample on this computer is removed when you leave; your source recording "
         "is untouched."},
        {"Audition result report",
         "Tells you how much of the recording the sample covers; a recording shorter than three minutes can "
         "be included whole. Use the Arrow keys to read, Control+Home to return to the start, and Control+A "
         "then Control+C to copy. Tab reaches the playback buttons and the buttons for what to do next."},
        {"Close help",
         "Closes this explanation and returns to the control you asked about. The setting is not changed. "
         "Escape does the same thing."},
        {"Close report",
         "Closes the report and returns to the app. Escape does the same thing. Closing a report does not "
         "retry a failed operation."},
        {"Close preferences",
         "Closes Preferences and returns to your previous control. The key and output-folder changes you "
         "already saved remain in effect. Escape also closes this window."},
        {"OK",
         "Accepts the choices in this settings window and returns to the app. The choices affect a later "
         "production; accepting this window does not start an upload."},
        {"Cancel",
         "Closes this settings window and keeps the choices you had before opening it. Escape does the same "
         "thing."},
    };
    // The reference stays valid until static objects are destroyed at program exit, so
    // CONTROL_HELP can keep it for the whole run. Returning a map by value instead would build a
    // copy on each call. The result is const because every caller shares the one object; since
    // nothing changes it after construction, concurrent lookups need no lock. If building the map
    // throws, for example when memory runs out, the static counts as not yet initialised and the
    // next call starts again from the beginning.
    return TABLE;
}

}  // namespace tarnwick::help_data
