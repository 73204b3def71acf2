// The track mix dialog, per-track processing and the two-stage final mix
// settings under Xvfb: what they show for one or several tracks, what an
// accepted opening writes, and that cancelling any stage changes nothing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include "choices/track_edits.h"
#include "dialog_test_support.h"
#include "dialogs/final_mix_dialog.h"
#include "dialogs/group_edit.h"
#include "dialogs/output_dialog.h"
#include "dialogs/processing_dialog.h"
#include "dialogs/track_settings_dialog.h"
#include "dialogs/track_settings_flows.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/naming.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::choose;
using testing::entries_of;
using testing::queue_opening;
using testing::ScriptedPrompts;
using F = ProcessingField;

// Builds a track whose file path follows from its identifier: "host" gives "/rec/host.wav". The
// identifier is used twice and is therefore copied, while the other arguments are moved. An empty
// role or compressor and a missing gain mean that the preset decides.
Track track(std::string identifier, std::string role, std::string compressor, std::optional<int> gain,
            json algorithms = json::object()) {
    return Track{"/rec/" + identifier + ".wav", identifier, std::move(role),
                 std::move(compressor),         gain,       std::move(algorithms)};
}

// True when the help ends with the group-edit paragraph after a blank line. The size comparison
// also demands some text before it, so a control whose help is nothing but that paragraph does not
// count.
bool is_group_help(wxWindow* control) {
    const std::string help = context_description(control);
    const std::string paragraph = std::string("\n\n") + GROUP_EDIT_HELP;
    return help.size() > paragraph.size() && help.ends_with(paragraph);
}

// The three tracks differ in where their compression is kept: the host has it in its processing
// settings, the guest in the mix field, and the music in neither. Tests select them by index 0, 1
// and 2, and each test starts with a new set.
class TrackSettingsDialogsTest : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    std::vector<Track> tracks = {
        track("host", "foreground", "", 3,
              json{{"compressor", "hard"}, {"denoise", true}, {"denoisemethod", "dynamic"}}),
        track("guest", "background", "soft", std::nullopt),
        track("music", "ducking", "", -12, json{{"leveler", false}}),
    };
};

TEST_F(TrackSettingsDialogsTest, MixDialogShowsTheTrackWithNamedHelpedChoices) {
    // The host's mix compressor is empty while its processing settings say "hard", so the selected
    // entry below shows which of the two places is read.
    TrackSettingsDialog dialog(nullptr, 1, tracks[0], prompts);
    EXPECT_EQ(dialog.GetTitle(), "Mix settings for 1 selected track");
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(540, 360));
    for (wxWindow* child : dialog.GetChildren()) {
        // Top-level children are windows of their own and not part of the dialog's content, so the
        // name check leaves them out.
        if (child->IsTopLevel()) continue;
        EXPECT_TRUE(child->GetName().empty()) << "content panel named " << child->GetName();
    }
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(dialog.GetHandle())), ATK_ROLE_DIALOG);

    EXPECT_EQ(dialog.role_choice->GetName(), "Role in mix");
    EXPECT_EQ(dialog.compression_choice->GetName(), "Compression");
    EXPECT_EQ(dialog.gain_choice->GetName(), "Track gain");
    EXPECT_EQ(entries_of(dialog.role_choice),
              (std::vector<std::string>{"Use preset role", "Automatic", "Foreground", "Background",
                                        "Ducking background", "Unchanged"}));
    EXPECT_EQ(
        entries_of(dialog.compression_choice),
        (std::vector<std::string>{"Use preset compression", "Automatic", "Soft", "Medium", "Hard", "Off"}));
    EXPECT_EQ(dialog.gain_choice->GetCount(), 38u);
    // The compression its processing names is the one that wins when sent.
    EXPECT_EQ(dialog.role_choice->GetStringSelection(), "Foreground");
    EXPECT_EQ(dialog.compression_choice->GetStringSelection(), "Hard");
    EXPECT_EQ(dialog.gain_choice->GetStringSelection(), "3 dB");
    EXPECT_FALSE(dialog.gain_choice->GetToolTipText().empty());
    EXPECT_NE(context_description(dialog.gain_choice).find("Makes the selected tracks louder."),
              std::string::npos);
    // With one track there is nothing to apply to a group, so the extra paragraph must be absent.
    EXPECT_FALSE(is_group_help(dialog.role_choice));
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);

    // The guest covers the other case: its processing settings name no compression, so the mix
    // field's "soft" is shown, and its missing gain selects the preset entry.
    TrackSettingsDialog plain(nullptr, 1, tracks[1], prompts);
    EXPECT_EQ(plain.compression_choice->GetStringSelection(), "Soft");
    EXPECT_EQ(plain.gain_choice->GetStringSelection(), "Use preset gain");
}

TEST_F(TrackSettingsDialogsTest, OneTrackOkWritesAllThreeFieldsEvenUntouched) {
    // The opening changes nothing, so whatever is written below comes from accepting the values as
    // shown.
    queue_opening<TrackSettingsDialog>(prompts, [](TrackSettingsDialog&) {});
    EXPECT_EQ(edit_mix_settings(nullptr, tracks, {0}, prompts), "Applied mix settings to 1 track.");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Mix settings for 1 selected track");
    // The compression moved from its processing settings into the mix field.
    EXPECT_EQ(tracks[0].compressor, "hard");
    // Only the compressor key is taken out of the processing settings; the noise reduction choices
    // beside it stay.
    EXPECT_EQ(tracks[0].algorithms, (json{{"denoise", true}, {"denoisemethod", "dynamic"}}));
    EXPECT_EQ(tracks[0].role, "foreground");
    EXPECT_EQ(tracks[0].gain, 3);

    queue_opening<TrackSettingsDialog>(prompts, [](TrackSettingsDialog& shown) {
        choose(shown.role_choice, "Use preset role");
        choose(shown.gain_choice, "-30 dB");
    });
    // The compression was not touched in this opening and is still written as "soft", while the
    // preset role is stored as an empty string.
    EXPECT_TRUE(edit_mix_settings(nullptr, tracks, {1}, prompts));
    EXPECT_EQ(tracks[1].role, "");
    EXPECT_EQ(tracks[1].compressor, "soft");
    EXPECT_EQ(tracks[1].gain, -30);
}

TEST_F(TrackSettingsDialogsTest, SeveralTracksShowTheFirstAndApplyOnlyWhatChanged) {
    std::string title;
    bool grouped = false;
    // Title and help are recorded here because the test reaches the dialog only during its
    // opening.
    queue_opening<TrackSettingsDialog>(prompts, [&](TrackSettingsDialog& shown) {
        title = shown.GetTitle().utf8_string();
        grouped = is_group_help(shown.role_choice) && is_group_help(shown.compression_choice) &&
                  is_group_help(shown.gain_choice);
        EXPECT_EQ(shown.role_choice->GetStringSelection(), "Background");  // the first selected track's
        choose(shown.gain_choice, "-6 dB");
        // Changed and set back: untouched.
        choose(shown.compression_choice, "Off");
        // What counts is the difference between the value at opening and the value on OK. Going
        // from Soft to Off and back to Soft ends where it began, so no compression is applied to
        // the group.
        choose(shown.compression_choice, "Soft");
    });
    EXPECT_EQ(edit_mix_settings(nullptr, tracks, {1, 2}, prompts), "Applied mix settings to 2 tracks.");
    EXPECT_EQ(title, "Mix settings for 2 selected tracks; change only the controls to apply to all");
    EXPECT_TRUE(grouped) << "the help of every choice ends with the group-edit paragraph";

    EXPECT_EQ(tracks[1].role, "background");
    // The dialog showed the guest's "Background", yet the music track keeps "ducking": a value
    // that is merely shown is not spread to the group.
    EXPECT_EQ(tracks[2].role, "ducking");
    EXPECT_EQ(tracks[1].compressor, "soft");
    // Likewise, the "Soft" shown for the guest must not reach the music track, whose compression
    // stays with the preset.
    EXPECT_EQ(tracks[2].compressor, "");
    EXPECT_EQ(tracks[1].gain, -6);
    EXPECT_EQ(tracks[2].gain, -6);
    EXPECT_EQ(tracks[2].algorithms, (json{{"leveler", false}}));
    // Not selected.
    EXPECT_EQ(tracks[0].gain, 3);

    queue_opening<TrackSettingsDialog>(
        prompts, [](TrackSettingsDialog& shown) { choose(shown.role_choice, "Use preset role"); });
    // The host is now first in the group and only the role changes. Its compression therefore
    // stays in its processing settings, whereas a single-track OK moves it into the mix field.
    EXPECT_TRUE(edit_mix_settings(nullptr, tracks, {0, 1}, prompts));
    EXPECT_EQ(tracks[0].role, "");
    EXPECT_EQ(tracks[1].role, "");
    EXPECT_EQ(tracks[0].algorithms,
              (json{{"compressor", "hard"}, {"denoise", true}, {"denoisemethod", "dynamic"}}));
}

TEST_F(TrackSettingsDialogsTest, OneTrackProcessingMovesTheMixCompressionIntoItsSettings) {
    std::string title;
    std::string compression_shown;
    // The callback changes nothing, so the new settings come from accepting the dialog as it
    // opened.
    queue_opening<ProcessingDialog>(prompts, [&](ProcessingDialog& shown) {
        title = shown.GetTitle().utf8_string();
        compression_shown = shown.choice(F::COMPRESSOR)->GetStringSelection().utf8_string();
        EXPECT_FALSE(is_group_help(shown.choice(F::COMPRESSOR)));
    });
    EXPECT_EQ(edit_track_processing(nullptr, tracks, {1}, prompts), "Saved processing choices for 1 track.");
    EXPECT_EQ(title, "Processing settings for 1 selected track");
    EXPECT_EQ(compression_shown, "Soft compression");
    // The mix field's "soft" is now a processing setting. The leveler was not stored before and is
    // written because accepting a single track saves the settings the dialog shows.
    EXPECT_EQ(tracks[1].algorithms, (json{{"compressor", "soft"}, {"leveler", true}}));
    // The mix field is emptied, so the compression is held in one place only.
    EXPECT_EQ(tracks[1].compressor, "");
    // The summary still says "soft" although the mix field is empty, so it also reads the
    // processing settings. The two custom settings are the compressor and the leveler.
    EXPECT_EQ(tracks[1].display_name(),
              "guest; background; soft; preset gain; 2 custom processing settings; guest.wav");
}

TEST_F(TrackSettingsDialogsTest, SeveralTracksProcessingAppliesTheChangedControlsToEachTrack) {
    std::string title;
    // Starts as true because the loop combines the checks with "and"; a single control without the
    // paragraph turns it false for good.
    bool grouped = true;
    queue_opening<ProcessingDialog>(prompts, [&](ProcessingDialog& shown) {
        title = shown.GetTitle().utf8_string();
        for (std::size_t field = 0; field < FIELDS.size(); ++field) {
            // The numbers from 0 up to the size of FIELDS are used as ProcessingField values, so
            // the loop covers new fields without being changed.
            grouped = grouped && is_group_help(shown.choice(static_cast<F>(field)));
        }
        choose(shown.choice(F::COMPRESSOR), "Medium compression");
    });
    EXPECT_TRUE(edit_track_processing(nullptr, tracks, {0, 1, 2}, prompts));
    EXPECT_EQ(title, "Processing settings for 3 selected tracks; change only the controls to apply to all");
    EXPECT_TRUE(grouped) << "the help of every control ends with the group-edit paragraph";
    // The new compression is merged into each track's own settings. The host keeps its noise
    // reduction, and a leveler entry is added where there was none.
    EXPECT_EQ(
        tracks[0].algorithms,
        (json{{"compressor", "medium"}, {"denoise", true}, {"denoisemethod", "dynamic"}, {"leveler", true}}));
    EXPECT_EQ(tracks[1].algorithms, (json{{"compressor", "medium"}, {"leveler", true}}));
    // The leveler this track had switched off stays off, because that control was not changed in
    // the dialog.
    EXPECT_EQ(tracks[2].algorithms, (json{{"compressor", "medium"}, {"leveler", false}}));
    // The mix compression is cleared for every track, so the guest's old "soft" cannot compete
    // with the new "medium".
    for (const Track& edited : tracks) EXPECT_EQ(edited.compressor, "") << edited.identifier;
    EXPECT_EQ(tracks[2].gain, -12);
}

TEST_F(TrackSettingsDialogsTest, FinalMixLoudnessShowsTheSavedChoicesInTheirUnits) {
    PresetRecord preset;
    // The preset measures program loudness while the saved choice below is RMS, so the two sources
    // can be told apart by the unit shown.
    preset.algorithms = json{{"loudnessmethod", "program"}};
    FinalMixDialog dialog(nullptr,
                          json{{"loudnessmethod", "rms"}, {"loudnesstarget", -20}, {"normloudness", true}},
                          &preset, prompts);
    EXPECT_EQ(dialog.GetTitle(), "Final mix loudness");
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(520, 340));
    EXPECT_EQ(dialog.measurement_choice->GetName(), "Final mix loudness measurement");
    EXPECT_EQ(dialog.target_choice->GetName(), "Final mix target loudness");
    EXPECT_EQ(entries_of(dialog.measurement_choice),
              (std::vector<std::string>{"Use preset", "Program loudness", "Dialog loudness",
                                        "RMS for Audible or ACX"}));
    EXPECT_EQ(dialog.measurement_choice->GetStringSelection(), "RMS for Audible or ACX");
    EXPECT_EQ(dialog.target_choice->GetStringSelection(), "-20 dB RMS");
    // One preset entry plus the 19 whole numbers from -31 to -13. Entry 1 is -31 and entry 19 is
    // -13, so entry n stands for n - 32.
    EXPECT_EQ(dialog.target_choice->GetCount(), 20u);
    EXPECT_FALSE(dialog.measurement_choice->GetToolTipText().empty());

    choose(dialog.measurement_choice, "Use preset");  // the preset measures program loudness
    // Changing the measurement relabels the targets but keeps the chosen number: -20 stays
    // selected, now in the preset's unit.
    EXPECT_EQ(dialog.target_choice->GetStringSelection(), "-20 LUFS");
    EXPECT_EQ(dialog.target_choice->GetString(1), "-31 LUFS");

    // A saved target of -40 lies outside the list, so the preset entry is selected instead. With
    // neither a measurement nor a preset to name a unit, the labels say "preset units".
    FinalMixDialog without(nullptr, json{{"loudnesstarget", -40}}, nullptr, prompts);
    EXPECT_EQ(without.target_choice->GetStringSelection(), "Use preset");
    EXPECT_EQ(without.target_choice->GetString(19), "-13 (preset units)");
}

TEST_F(TrackSettingsDialogsTest, FinalMixIsSavedOnlyWhenBothStagesAreAccepted) {
    AlgorithmSettings final_mix = {{"loudnessmethod", "dialog"}, {"normloudness", true}};
    OutputSpec output = json{{"format", "flac"}};

    queue_opening<FinalMixDialog>(prompts, [](FinalMixDialog& shown) {
        // The measurement has to be chosen first. The dialog starts on dialog loudness, and the
        // label picked next exists only once the measurement is left to the preset, with no preset
        // given.
        choose(shown.measurement_choice, "Use preset");
        choose(shown.target_choice, "-18 (preset units)");
    });
    std::string output_shown;
    queue_opening<OutputDialog>(prompts, [&](OutputDialog& shown) {
        // Read before the format is changed, to show that the dialog opened on the stored output.
        output_shown = shown.format_choice->GetStringSelection().utf8_string();
        choose(shown.format_choice, "MP3");
        choose(shown.bitrate_choice, "192 kbps");
    });
    // The flow opens the loudness dialog first and the output dialog second, so the two openings
    // above must be queued in that order.
    EXPECT_EQ(edit_final_mix(nullptr, final_mix, output, nullptr, prompts),
              "Final mix and output choices saved for this session.");
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].title, "Final mix loudness");
    EXPECT_EQ(prompts.asked[1].title, "Final mix output settings");
    EXPECT_EQ(output_shown, "FLAC");
    // A measurement left to the preset is removed, not stored as an empty value. The target is
    // saved as a number without its unit, and the normalisation switch stays because a target is
    // set.
    EXPECT_EQ(final_mix, (json{{"loudnesstarget", -18}, {"normloudness", true}}));
    EXPECT_EQ(output, (json{{"format", "mp3"}, {"bitrate", 192}}));

    // Both left to the preset: the final mix becomes empty; the preset's outputs: absent.
    queue_opening<FinalMixDialog>(prompts,
                                  [](FinalMixDialog& shown) { choose(shown.target_choice, "Use preset"); });
    queue_opening<OutputDialog>(prompts, [](OutputDialog& shown) {
        choose(shown.format_choice, "Use preset output files; otherwise MP3 at 320 kbps");
    });
    EXPECT_TRUE(edit_final_mix(nullptr, final_mix, output, nullptr, prompts));
    // With no target and no measurement left, the normalisation switch goes too.
    EXPECT_EQ(final_mix, json::object());
    // Leaving the outputs to the preset is stored as no value at all, not as an empty object.
    EXPECT_FALSE(output.has_value());
}

// One cancelled run: `script` queues the answers, `action` calls the flow on the state it may
// edit, and `what` labels a failure. The action takes all of the state by reference, so one loop
// can run every flow and look for changes.
struct CancelCase {
    std::string what;
    std::function<void(ScriptedPrompts&)> script;
    std::function<std::optional<std::string>(ScriptedPrompts&, std::vector<Track>&, AlgorithmSettings&,
                                             OutputSpec&)>
        action;
};

TEST_F(TrackSettingsDialogsTest, CancellingAnyDialogOrStageChangesNothing) {
    // The three lambdas share one signature so that they fit CancelCase; each leaves the
    // parameters its flow does not use unnamed.
    auto mix = [](ScriptedPrompts& p, std::vector<Track>& t, AlgorithmSettings&, OutputSpec&) {
        return edit_mix_settings(nullptr, t, {0, 2}, p);
    };
    auto processing = [](ScriptedPrompts& p, std::vector<Track>& t, AlgorithmSettings&, OutputSpec&) {
        return edit_track_processing(nullptr, t, {1}, p);
    };
    // `final` is reserved only in certain declarations, so it is a valid variable name here.
    auto final = [](ScriptedPrompts& p, std::vector<Track>&, AlgorithmSettings& m, OutputSpec& o) {
        return edit_final_mix(nullptr, m, o, nullptr, p);
    };
    const std::vector<CancelCase> cases = {
        {"mix settings cancelled after changes",
         [](ScriptedPrompts& p) {
             // A control is changed before cancelling, so a flow that wrote its values in spite of
             // the cancel would be noticed.
             queue_opening<TrackSettingsDialog>(
                 p, [](TrackSettingsDialog& shown) { choose(shown.gain_choice, "6 dB"); }, wxID_CANCEL);
         },
         mix},
        {"processing cancelled after changes",
         [](ScriptedPrompts& p) {
             queue_opening<ProcessingDialog>(
                 p, [](ProcessingDialog& shown) { choose(shown.choice(F::METHOD), "Off"); }, wxID_CANCEL);
         },
         processing},
        {"processing with Studio Voice declined",
         [](ScriptedPrompts& p) {
             // This opening ends with OK. It is the "no" to the question that follows which stops
             // the flow, so declining has to count as a cancel.
             queue_opening<ProcessingDialog>(p, [](ProcessingDialog& shown) {
                 choose(shown.choice(F::FILTERING), "Studio Voice Beta; may alter voices");
             });
             p.message_answers.push_back(Prompts::Answer::no);
         },
         processing},
        {"final mix loudness cancelled",
         [](ScriptedPrompts& p) {
             // The RMS label exists because the loop below starts the final mix with the "rms"
             // measurement. No output opening is queued, as cancelling the first stage must end
             // the flow.
             queue_opening<FinalMixDialog>(
                 p, [](FinalMixDialog& shown) { choose(shown.target_choice, "-23 dB RMS"); }, wxID_CANCEL);
         },
         final},
    };
    for (const auto& c : cases) {
        // Each case has its own prompts, so answers left over from one cannot be used by the next.
        ScriptedPrompts script;
        // The flow edits a copy, which leaves the fixture's tracks as the reference for the
        // comparison below.
        std::vector<Track> edited = tracks;
        AlgorithmSettings final_mix = {{"loudnessmethod", "rms"}, {"normloudness", true}};
        OutputSpec output = json{{"format", "wav"}};
        c.script(script);
        EXPECT_FALSE(c.action(script, edited, final_mix, output)) << c.what;
        // Both queues must be used up. Otherwise a flow that returned early without asking
        // anything would pass as a correct cancel.
        EXPECT_TRUE(script.dialog_answers.empty() && script.message_answers.empty()) << c.what;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_EQ(edited[i].role, tracks[i].role) << c.what;
            EXPECT_EQ(edited[i].compressor, tracks[i].compressor) << c.what;
            EXPECT_EQ(edited[i].gain, tracks[i].gain) << c.what;
            EXPECT_EQ(edited[i].algorithms, tracks[i].algorithms) << c.what;
        }
        EXPECT_EQ(final_mix, (json{{"loudnessmethod", "rms"}, {"normloudness", true}})) << c.what;
        EXPECT_EQ(output, (json{{"format", "wav"}})) << c.what;
    }
}

TEST_F(TrackSettingsDialogsTest, EscapeOnTheFinalMixOutputKeepsTheAcceptedLoudness) {
    AlgorithmSettings final_mix = {{"loudnessmethod", "dialog"}, {"normloudness", true}};
    OutputSpec output = json{{"format", "wav"}};
    queue_opening<FinalMixDialog>(prompts, [](FinalMixDialog& shown) {
        // As in the test above, the measurement is changed first so that the target labels carry
        // the preset's units.
        choose(shown.measurement_choice, "Use preset");
        choose(shown.target_choice, "-18 (preset units)");
    });
    // The format is changed to Opus before the cancel, so the WAV output checked at the end shows
    // that the edit was dropped.
    queue_opening<OutputDialog>(
        prompts, [](OutputDialog& shown) { choose(shown.format_choice, "Opus"); }, wxID_CANCEL);
    // Cancelling the second stage still gives a message, because the loudness was already saved;
    // cancelling the first stage gives none.
    EXPECT_EQ(edit_final_mix(nullptr, final_mix, output, nullptr, prompts),
              "Final mix loudness saved for this session. The output settings were not changed.");
    EXPECT_EQ(final_mix, (json{{"loudnesstarget", -18}, {"normloudness", true}}));
    EXPECT_EQ(output, (json{{"format", "wav"}}));
}

TEST_F(TrackSettingsDialogsTest, NoTrackRowOpensNothing) {
    EXPECT_FALSE(edit_mix_settings(nullptr, tracks, {}, prompts));
    // With three tracks, index 7 is past the end and -1 is negative. Neither names a track, so
    // this ends like the empty selection above.
    EXPECT_FALSE(edit_track_processing(nullptr, tracks, {7, -1}, prompts));
    // An empty record proves that neither a dialog nor a message was shown.
    EXPECT_TRUE(prompts.asked.empty());
}

// Real key presses: the dialog opens on Role in mix, Down changes it, Tab
// reaches OK, Enter there accepts; Escape cancels.
TEST_F(TrackSettingsDialogsTest, KeyboardChangesAChoiceAndAcceptsOrCancels) {
    // The count of 2 is passed directly, without a real selection, and the guest supplies the
    // starting values.
    TrackSettingsDialog dialog(nullptr, 2, tracks[1], prompts);
    wxWindow* focused_first = nullptr;
    EXPECT_EQ(testing::run_modal(dialog,
                                 [&] {
                                     // Taken before the first key is sent, so it shows where the
                                     // focus was when the dialog opened.
                                     focused_first = wxWindow::FindFocus();
                                     wxUIActionSimulator keys;
                                     // One step down from "Background" lands on "Ducking
                                     // background", which gives the "ducking" role checked below.
                                     keys.Char(WXK_DOWN);
                                     // The toolkit may put Cancel before OK in the Tab order.
                                     wxWindow* ok = dialog.FindWindow(wxID_OK);
                                     // The limit of six steps ends the search if OK never gets the
                                     // focus, so the test cannot loop forever.
                                     for (int step = 0; step < 6 && wxWindow::FindFocus() != ok; ++step) {
                                         keys.Char(WXK_TAB);
                                         // Gives the focus change time to arrive before the loop
                                         // looks at the focus again; without it, the next Tab
                                         // could be sent too early and move past OK.
                                         testing::pump_events(std::chrono::milliseconds(50));
                                     }
                                     keys.Char(WXK_RETURN);
                                 }),
              wxID_OK);
    EXPECT_EQ(focused_first, dialog.role_choice);
    // Only the role differs from the guest's values: the compression is still "soft" and the gain
    // is still left to the preset.
    EXPECT_EQ(mix_settings_for(dialog.selection()), (MixSettings{"ducking", "soft", std::nullopt}));

    TrackSettingsDialog again(nullptr, 2, tracks[0], prompts);
    EXPECT_EQ(testing::run_modal(again, [] { wxUIActionSimulator().Char(WXK_ESCAPE); }), wxID_CANCEL);
}

// The help keys act on the control the program knows to be focused: each
// dialog opens with its first choice focused, as far as the program knows.
TEST_F(TrackSettingsDialogsTest, EachDialogOpensWithItsFirstChoiceFocused) {
    TrackSettingsDialog mix(nullptr, 1, tracks[0], prompts);
    ProcessingDialog processing(nullptr, "Processing settings for 1 selected track", json::object(), nullptr,
                                prompts);
    FinalMixDialog loudness(nullptr, json::object(), nullptr, prompts);
    OutputDialog output(nullptr, std::nullopt, prompts, "Final mix output settings");
    // Each dialog is paired with the control that must have the focus at opening. The dialogs live
    // on the stack above and are shown one after another.
    const std::vector<std::pair<wxDialog*, wxWindow*>> cases = {
        {&mix, mix.role_choice},
        {&processing, processing.choice(F::METHOD)},
        {&loudness, loudness.measurement_choice},
        {&output, output.format_choice},
    };
    for (const auto& [dialog, first] : cases) {
        // Reset for each dialog, so a control recorded for the previous one cannot be mistaken for
        // a result.
        wxWindow* focused = nullptr;
        EXPECT_EQ(testing::run_modal(*dialog,
                                     [&focused] {
                                         // The focus has to be read before Escape is sent, because
                                         // that key closes the dialog.
                                         focused = wxWindow::FindFocus();
                                         wxUIActionSimulator().Char(WXK_ESCAPE);
                                     }),
                  wxID_CANCEL)
            << dialog->GetTitle();
        EXPECT_EQ(focused, first) << dialog->GetTitle();
    }
}

}  // namespace
}  // namespace tarnwick
