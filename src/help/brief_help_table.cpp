// Brief forms of the help, filed under the control's accessible name (or the
// choice's toolkit name). Heard on every focus change, so each is one short
// sentence; only where a help text's first sentence is too long or too vague.

#include "help/help_data.h"

namespace tarnwick::help_data {

// Supplies the authored short texts that brief_help prefers over the first sentence of the full
// help. Lookup is by exact, case-sensitive name, so a key must change together with the control
// name it is filed under; otherwise the control silently falls back to the first sentence.
// "Continue the interrupted batch" shows why an entry can be needed: its full help opens with when
// the button is shown, while the text here says what pressing it does. Several names also occur in
// the button help table, and the two texts have to stay in agreement when the behaviour they
// describe changes.
const std::map<std::string, std::string>& brief_help_table() {
    // Built on the first call, and the language guarantees a single construction even if several
    // threads arrive together. This lets the table be used while other static objects are still
    // being initialised, when a namespace-scope map might not exist yet. Being const, it can be
    // read afterwards without a lock. The map holds one text per key, so a second entry with the
    // same name does not add a second text.
    static const std::map<std::string, std::string> TABLE = {
        {"Adaptive leveler on or off", "Balances quiet and loud parts within the recording."},
        {"Audition multitrack settings",
         "Processes up to three minutes of every track together, so you can hear the settings."},
        {"Audition result report", "Says how much of the recording the audition sample covers."},
        {"Browse for multitrack audio files",
         "Adds separate recordings that play together, such as one file for each speaker."},
        {"Cancel operation", "Stops after the current step."},
        {"Continue the interrupted batch",
         "Sends the files of the interrupted batch that were not sent yet."},
        {"Loudness normalization", "Adjusts the overall volume of the finished programme towards a target."},
        {"Main sections", "The four sections; Control+1 to Control+4 choose one, and Tab enters it."},
        {"Matching commands", "The matching actions, each with its shortcut and page; Enter runs one."},
        {"Mix settings for selected tracks",
         "Opens the role in mix, compression and gain of the selected tracks."},
        {"Multitrack production title", "A name to find the combined programme later in History."},
        {"Output bitrate", "Sets how much data per second the compact sound format uses, in kbps."},
        {"Production history",
         "Productions in your Auphonic account; Enter opens the finished files of one."},
        {"Production title", "A name to find this production later in History."},
        {"Return to settings",
         "Closes the player and returns to the main window with your choices unchanged."},
        {"Reverb reduction amount", "Sets how strongly the lingering sound of the room is reduced."},
        {"Run command", "Closes the Command Centre and runs the selected action."},
        {"Save API key securely",
         "Saves your access code, protected for your user account on this computer."},
        {"Save current settings as multitrack preset",
         "Creates a new multitrack preset in your Auphonic account from your custom choices."},
        {"Save current settings as singletrack preset",
         "Creates a new preset in your Auphonic account from your custom choices."},
        {"Screen reader announcements", "How Windows screen readers are told about new messages."},
        {"Select a preset", "The saved Auphonic settings that this production uses."},
        {"Start multitrack production", "Combines every listed track into one processed programme."},
        {"Tracks", "The tracks that play together as one programme."},
        {"Use settings and process full production", "Starts a full production with the settings you heard."},
        {"Voice filtering and enhancement",
         "Changes the tone of a voice that sounds boomy, thin, muffled or sharp."},
    };
    // Hands out a reference to the one shared map, which is what allows BRIEF_HELP to stay bound
    // to it until static objects are destroyed at program exit.
    return TABLE;
}

}  // namespace tarnwick::help_data
