// Auditions from the Singletrack and Multitrack pages against the local test
// service: the checks before anything is uploaded, the excerpts sent, the
// report, the result dialog and its player, the full production that an
// accepted audition starts, and the temporary folder that never stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "audition/audition_result_dialog.h"
#include "dialogs/dialog_test_support.h"
#include "excerpts/wav_excerpt.h"
#include "record_texts/audition_text.h"
#include "sections/multitrack_page.h"
#include "sections/singletrack_page.h"
#include "support/files.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "support/sound_server.h"
#include "support/wav_files.h"
#include "ui/progress_dialog.h"

namespace tarnwick {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::WavSpec;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `seconds` of 16-bit mono at 1000 Hz.
std::string wav_of_seconds(double seconds) {
    // Only the frame count is set; the rate, width and channel count are WavSpec's defaults. With
    // two bytes a frame, 150 seconds makes 150000 frames, or 300000 bytes of samples after the
    // header.
    WavSpec spec;
    spec.frames = static_cast<std::uint64_t>(1000 * seconds);
    return testing::wav_file(spec);
}

// What the test service hands back as the processed sample unless a test sets something else. It
// must be a readable PCM WAV, or the audition ends with an error and no result dialog.
const std::string PROCESSED = wav_of_seconds(2);

// Scripts a whole audition in advance: answers are queued on `prompts`, the page's handler is
// called and blocks until the audition is over, and the test then reads what was asked, what the
// service received and what is left on disk. A queued answer is used up by the matching prompt, so
// answers must be queued in the order the prompts will come.
class AuditionTest : public testing::FrameWithServiceTest {
protected:
    // Declared before `tmpdir`, which takes its path from it; members are initialised in the order
    // they are declared. Recordings live elsewhere, so whatever an audition leaves in the
    // temporary folder shows up in working_folders().
    testing::TempDir temporary;
    testing::ScopedEnv tmpdir{"TMPDIR", temporary.path().c_str()};
    // Playback meets no sound server here.
    testing::ScopedEnv no_sound{"PULSE_SERVER", "unix:/nonexistent/tarnwick-test-pulse"};
    fs::path recordings = data.locations.home_folder / "Recordings";

    // The base set-up has to run first, because the lines after it use the frame and the service.
    // The key and the short polling step belong to the frame's session, so a test that makes a new
    // frame has to set again what it needs.
    void SetUp() override {
        FrameWithServiceTest::SetUp();
        frame->session().api_key = "test-key";
        frame->session().poll_wait_step = 5ms;
        service.set_output_content(PROCESSED);
    }

    SingletrackPage& single() { return frame->singletrack(); }
    MultitrackPage& multi() { return dynamic_cast<MultitrackPage&>(frame->section(SectionKind::multitrack)); }
    // Focus changes may still be waiting in the event queue when a handler returns, so events are
    // pumped for 50 ms before the focused window is read.
    wxWindow* focus() {
        testing::pump_events(50ms);
        return wxWindow::FindFocus();
    }

    fs::path recording(const std::string& name, const std::string& content) {
        testing::write_file(recordings / name, content);
        return recordings / name;
    }
    // The path is queued before the handler runs, as the handler asks for it at once. The title is
    // set last, so it replaces whatever choosing a file put there, and ChangeValue sends no text
    // event.
    void choose_single(const fs::path& path, const std::string& title) {
        prompts->path_answers.push_back(path);
        single().on_choose_single();
        dynamic_cast<wxTextCtrl*>(single().shortcut_target('T'))->ChangeValue(title);
    }
    void add_tracks(const std::vector<fs::path>& paths, const std::string& title) {
        // The section's number doubles as the notebook's page index, so the two orders must agree.
        // The page is brought to the front because tests go on to check the focus on its controls.
        frame->notebook()->SetSelection(int(SectionKind::multitrack));
        prompts->paths_answers.push_back(paths);
        multi().on_add_tracks();
        multi().title_field()->ChangeValue(title);
    }

    // Lists every entry of the temporary folder, whatever its name, so an empty result means that
    // nothing at all was left behind. The order is whatever the file system gives.
    std::vector<fs::path> working_folders() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(temporary.path())) found.push_back(entry.path());
        return found;
    }
    // Matches the end of the path, so a test need not know the production's identifier in the
    // middle of it. Matches keep the order of the service's record, which lets tests tell the
    // audition's request (index 0) from the full production's (index 1).
    std::vector<testing::RecordedRequest> requests_to(const std::string& method, const std::string& ending) {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method == method && request.path.ends_with(ending)) found.push_back(request);
        }
        return found;
    }

    // Answers the result dialog: records what it showed, and ends it with `result`.
    struct Shown {
        std::string title;
        std::string report;
        bool report_focused = false;
        // One entry per file, as the folder's name cut to its prefix, a slash and the file's name,
        // for example "tarnwick-audition-/track-0.wav".
        std::vector<std::string> folder;
        std::string sample;
    };
    // The queued function runs later, when the dialog is shown. It holds `shown` by reference, so
    // the caller's object must live until the audition returns, while `result` and `act` are
    // copied.
    void answer_result(Shown& shown, int result, std::function<void(AuditionResultDialog&)> act = {}) {
        prompts->dialog_answers.push_back([this, &shown, result, act](wxDialog& dialog) {
            auto& audition = dynamic_cast<AuditionResultDialog&>(dialog);
            shown.title = dialog.GetTitle().utf8_string();
            shown.report = audition.report_field()->GetValue().utf8_string();
            shown.report_focused = focus() == audition.report_field();
            for (const auto& folder : working_folders()) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    // 18 is the length of "tarnwick-audition-", so whatever follows the prefix in
                    // the folder's name is dropped and tests can compare fixed text.
                    shown.folder.push_back(folder.filename().string().substr(0, 18) + "/" +
                                           entry.path().filename().string());
                }
            }
            // Directory iteration has no set order; sorting lets the tests compare the whole list
            // in sequence.
            std::sort(shown.folder.begin(), shown.folder.end());
            // Runs after everything has been recorded, so playing a sample or showing a further
            // prompt cannot change what `shown` says about the dialog as it opened.
            if (act) act(audition);
            return result;
        });
    }
};

const char* const COMPLETE_REPORT =
    "Auphonic processed a 2.5-minute singletrack audition using the selected preset and custom settings. "
    "This "
    "audition represents the complete input. Original media was not changed. Play the audition, then choose "
    "whether to process the full production or return to settings.";

TEST_F(AuditionTest, AnAcceptedSingletrackAuditionStartsTheFullProductionWithoutAskingAgain) {
    // 150 seconds is below the three-minute limit, so the excerpt is the complete input, and 150 /
    // 60 gives the 2.5 minutes in the expected report.
    const std::string source = wav_of_seconds(150);
    // The spaces around the title are there to be trimmed: the productions below are named "Show -
    // audition" and "Show".
    choose_single(recording("talk.wav", source), "  Show  ");
    single().set_algorithms(json{{"denoise", true}});
    prompts->message_answers.push_back(Prompts::Answer::yes);  // the audition upload
    prompts->message_answers.push_back(Prompts::Answer::ok);   // the playback failure
    Shown shown;
    // PULSE_SERVER names a socket that does not exist, so this Play fails while the result dialog
    // is still being answered. That is why the failure message comes after the dialog in `asked`,
    // and why its answer is queued second.
    answer_result(shown, wxID_APPLY, [](AuditionResultDialog& dialog) { dialog.on_play(); });
    // Dropping earlier requests makes the indices below count from the audition: 0 is the audition
    // and 1 the full production.
    service.clear_requests();

    single().on_audition_single();

    EXPECT_EQ(shown.title, "Audition result");
    EXPECT_EQ(shown.report, COMPLETE_REPORT);
    EXPECT_TRUE(shown.report_focused);
    EXPECT_THAT(shown.folder, ElementsAre("tarnwick-audition-/audition-input.wav",
                                          "tarnwick-audition-/audition-output.wav"));
    // Four prompts for two productions: a second upload confirmation before the full production
    // would make five.
    ASSERT_EQ(prompts->asked.size(), 4u);  // chooser, confirmation, result, playback failure
    EXPECT_EQ(prompts->asked[1].title, "Confirm Auphonic audition upload");
    EXPECT_EQ(prompts->asked[1].text,
              "Audition mode will make local WAV excerpts and upload the first three minutes of the selected "
              "file to Auphonic. It will not upload the original files, other local files, or app settings. "
              "The audition is a separate Auphonic production and account credits may apply. Continue?");
    EXPECT_EQ(prompts->asked[3].title, "Audition playback");
    EXPECT_THAT(prompts->asked[3].text,
                StartsWith("The audition could not be played. The sound output could not be opened: "));

    const auto created = requests_to("POST", "productions.json");
    ASSERT_EQ(created.size(), 2u) << frame->status_message();
    const json audition = json::parse(created[0].body);
    EXPECT_EQ(audition["metadata"]["title"], "Show - audition");
    EXPECT_EQ(audition["algorithms"]["denoise"], true);
    EXPECT_FALSE(audition.contains("preset"));
    const auto uploads = requests_to("POST", "upload.json");
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].filename, "audition-input.wav");
    // Compared byte for byte, header included, so even a rewritten header would fail here.
    EXPECT_EQ(uploads[0].parts[0].content, source) << "a short recording is sent whole";
    const auto outputs = requests_to("POST", "output_files.json");
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(json::parse(outputs[0].body), json::array({{{"format", "wav"}}}));

    // The full production: the page's title and the original recording.
    EXPECT_EQ(json::parse(created[1].body)["metadata"]["title"], "Show");
    // The full production sends the recording under its own name, not the excerpt's
    // "audition-input.wav".
    EXPECT_EQ(uploads[1].parts[0].filename, "talk.wav");
    // Two productions ran but one output is listed, so the audition's sample does not appear
    // beside the full production's result.
    EXPECT_EQ(frame->session().outputs.size(), 1u) << frame->status_message();
    EXPECT_TRUE(working_folders().empty());
}

TEST_F(AuditionTest, MultitrackAuditionsSendExcerptsAndReportTheLongest) {
    struct Case {
        double first;
        double second;
        std::string minutes;
        bool whole;
    };
    // The report gives the longest excerpt after the cut at 180 seconds. 100 and 300 become 100
    // and 180, so 3.0 minutes and not the whole; 100 and 120 both fit, so 2.0 minutes and
    // complete.
    const Case cases[] = {{100, 300, "3.0", false}, {100, 120, "2.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        const fs::path host = recording("host.wav", wav_of_seconds(c.first));
        const fs::path guest = recording("guest.wav", wav_of_seconds(c.second));
        // True only for the second case, which needs a fresh frame: the tracks of the first case
        // are still on its page, and adding two more would make four. Events are pumped because
        // Destroy() on a top-level window only schedules its deletion.
        if (c.whole) {
            frame->Destroy();
            testing::pump_events(20ms);
            frame = make_frame(false);
            frame->session().api_key = "test-key";
            frame->session().poll_wait_step = 5ms;
        }
        add_tracks({host, guest}, "Round table");
        // A copy, not a reference, so that the check at the end compares the page with its state
        // before the audition.
        const std::vector<Track> before = multi().choices().tracks;
        prompts->message_answers.push_back(Prompts::Answer::yes);
        Shown shown;
        answer_result(shown, wxID_CANCEL);
        service.clear_requests();

        multi().on_audition_multi();

        const std::string scope = c.whole ? "the complete input"
                                          : "an excerpt from the beginning; the full production has not been "
                                            "processed";
        EXPECT_EQ(shown.report,
                  "Auphonic processed a " + c.minutes +
                      "-minute multitrack audition using the selected preset and custom settings. "
                      "This audition represents " +
                      scope +
                      ". Original media was not changed. Play the audition, then choose whether "
                      "to process the full production or return to settings.");
        EXPECT_THAT(prompts->asked.back().kind, "dialog");
        // The result dialog is the last prompt, so the upload confirmation is the one before it.
        EXPECT_THAT(prompts->asked[prompts->asked.size() - 2].text,
                    ::testing::HasSubstr("the first three minutes of each of the 2 tracks to Auphonic."));
        EXPECT_THAT(shown.folder,
                    ElementsAre("tarnwick-audition-/audition-output.wav", "tarnwick-audition-/track-0.wav",
                                "tarnwick-audition-/track-1.wav"));
        const auto created = requests_to("POST", "productions.json");
        ASSERT_EQ(created.size(), 1u) << "returning to settings starts nothing";
        const json body = json::parse(created[0].body);
        EXPECT_EQ(body["metadata"]["title"], "Round table - audition");
        const auto uploads = requests_to("POST", "upload.json");
        // Both tracks travel as parts of a single upload request.
        ASSERT_EQ(uploads.size(), 1u);
        ASSERT_EQ(uploads[0].parts.size(), 2u);
        EXPECT_EQ(uploads[0].parts[0].name, "host");
        EXPECT_EQ(uploads[0].parts[0].filename, "track-0.wav");
        // A 44-byte header plus 2000 bytes a second (1000 frames of two bytes), cut at 180
        // seconds: 100 seconds gives 200044 bytes and 300 seconds gives 360044.
        EXPECT_EQ(uploads[0].parts[0].size, 44u + 2000 * std::min(c.first, 180.0));
        EXPECT_EQ(uploads[0].parts[1].name, "guest");
        EXPECT_EQ(uploads[0].parts[1].filename, "track-1.wav");
        EXPECT_EQ(uploads[0].parts[1].size, 44u + 2000 * std::min(c.second, 180.0));

        // Back at the page with everything as it was.
        EXPECT_EQ(focus(), multi().shortcut_target('A'));
        ASSERT_EQ(multi().choices().tracks.size(), 2u);
        EXPECT_EQ(multi().choices().tracks[0].path, before[0].path);
        EXPECT_EQ(multi().choices().tracks[1].path, before[1].path);
        EXPECT_TRUE(working_folders().empty());
    }
}

TEST_F(AuditionTest, ChecksComeFirstAndADeclineLeavesNothingBehind) {
    struct Case {
        std::string label;
        std::function<void()> prepare;
        std::string message;
        char focused;  // Alt letter of the control that ends with the focus
    };
    const fs::path good = recording("talk.wav", wav_of_seconds(5));
    const Case cases[] = {
        {"no file", [] {}, "Browse for an existing singletrack WAV file before auditioning.", 'B'},
        {"file gone",
         [&] {
             // The content is not a WAV file at all, but the file is removed before the audition,
             // so the message has to be the one for a missing file.
             choose_single(recording("gone.wav", "x"), "Show");
             fs::remove(recordings / "gone.wav");
         },
         "Browse for an existing singletrack WAV file before auditioning.", 'B'},
        {"no title", [&] { choose_single(good, "   "); }, "Enter a production title before auditioning.",
         'T'},
        {"declined",
         [&] {
             choose_single(good, "Show");
             prompts->message_answers.push_back(Prompts::Answer::no);
         },
         "Ready.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with a new frame, so that a file or title chosen in the case before
        // cannot satisfy a check that is meant to fail.
        frame->Destroy();
        testing::pump_events(20ms);
        frame = make_frame(false);
        frame->session().api_key = "test-key";
        c.prepare();
        // Set after prepare(), which may change the status by choosing a file. A check that fails
        // must replace this text, while the declined case expects to find it.
        frame->set_status("Ready.");
        single().on_audition_single();
        EXPECT_EQ(frame->status_message(), c.message);
        if (c.focused) {
            EXPECT_EQ(focus(), single().shortcut_target(c.focused));
        }
    }
    // Multitrack: title first, then two tracks.
    add_tracks({good}, "  ");
    // The title is blank and a track is missing too, so this also shows which complaint comes
    // first. Once the title is filled in, the same call reports the tracks.
    multi().on_audition_multi();
    EXPECT_EQ(frame->status_message(), "Enter a multitrack production title before auditioning.");
    EXPECT_EQ(focus(), multi().title_field());
    multi().title_field()->ChangeValue("Show");
    multi().on_audition_multi();
    EXPECT_EQ(frame->status_message(), "Add at least two WAV tracks before auditioning.");
    EXPECT_EQ(focus(), multi().shortcut_target('B'));

    EXPECT_TRUE(requests_to("POST", "productions.json").empty());
    EXPECT_TRUE(working_folders().empty());
}

TEST_F(AuditionTest, ARecordingThatIsNotPcmWavIsRefusedBeforeAnyUpload) {
    WavSpec floating;
    // Format tag 3 is IEEE float in a WAV header: a well-formed file, but not PCM.
    floating.tag = 3;
    floating.bits = 32;
    floating.frames = 1000;
    choose_single(recording("float.wav", testing::wav_file(floating)), "Show");
    // Consent is given, so the empty request list below is due to the recording's format and not
    // to a decline.
    prompts->message_answers.push_back(Prompts::Answer::yes);
    service.clear_requests();
    single().on_audition_single();
    EXPECT_EQ(frame->status_message(), NOT_PCM_WAV_MESSAGE);
    // A failure the user cannot mend in a field puts the focus on the button that opens the
    // status, where the checks above go to the control to be corrected.
    EXPECT_EQ(focus(), frame->status_area().open_status_button());
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(working_folders().empty());
}

TEST_F(AuditionTest, AProcessedSampleThatIsMissingOrUnreadableShowsNoResult) {
    struct Case {
        std::string label;
        std::function<void()> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"no WAV output", [&] { service.withhold_downloads(true); }, NO_WAV_OUTPUT_MESSAGE},
        {"not PCM WAV", [&] { service.set_output_content("<html><body>Oops</body></html>"); },
         BAD_AUDITION_MESSAGE},
    };
    // Chosen once for both cases, so the second also shows that a failed audition leaves the page
    // ready for another try.
    choose_single(recording("talk.wav", wav_of_seconds(5)), "Show");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.prepare();
        prompts->message_answers.push_back(Prompts::Answer::yes);
        // Taken before the audition so that one more prompt, the upload confirmation, can be told
        // from two, which would mean that a result dialog opened.
        const std::size_t asked = prompts->asked.size();
        single().on_audition_single();
        EXPECT_EQ(frame->status_message(), c.message);
        EXPECT_EQ(focus(), frame->status_area().open_status_button());
        EXPECT_EQ(prompts->asked.size(), asked + 1) << "no result dialog";
        EXPECT_TRUE(working_folders().empty());
        // Both settings go back to normal, so that each case meets only its own fault.
        service.withhold_downloads(false);
        service.set_output_content(PROCESSED);
    }
    // Requests are not cleared between the cases: the two are one audition each, and a full
    // production would add a third.
    EXPECT_EQ(requests_to("POST", "productions.json").size(), 2u) << "no full production";
}

TEST_F(AuditionTest, CancellingWhileProcessingIsSafeAndRemovesTheFolder) {
    // Slower polling than the fixture's 5 ms keeps the operation waiting long enough for the click
    // to arrive while the service is still processing.
    frame->session().poll_wait_step = 200ms;
    choose_single(recording("talk.wav", wav_of_seconds(5)), "Show");
    prompts->message_answers.push_back(Prompts::Answer::yes);
    // Runs inside the progress dialog's modal loop, once processing has begun.
    std::function<void()> cancel_when_started = [&] {
        // Until the service has been asked to start, the function queues itself again and returns,
        // which keeps the modal loop running. It refers to itself by reference, so the variable
        // must outlive the audition; it does, as on_audition_single() returns only afterwards.
        if (requests_to("POST", "start.json").empty()) {
            frame->CallAfter(cancel_when_started);
            return;
        }
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<ProgressDialog*>(window)) {
                // The click is given straight to the button's handler, so the test does not depend
                // on the pointer or on which window is active.
                wxCommandEvent click(wxEVT_BUTTON, dialog->cancel_button()->GetId());
                click.SetEventObject(dialog->cancel_button());
                dialog->cancel_button()->GetEventHandler()->ProcessEvent(click);
            }
        }
    };
    // Has to be queued before the next call, which blocks until the audition is over.
    frame->CallAfter(cancel_when_started);
    single().on_audition_single();
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    EXPECT_EQ(requests_to("POST", "stop.json").size(), 1u) << "processing was asked to stop";
    EXPECT_TRUE(working_folders().empty());
}

TEST_F(AuditionTest, PlayRestartsTheSampleAndClosingTheDialogSilencesIt) {
    if (!fs::exists(testing::PULSEAUDIO) || !fs::exists(testing::PACTL)) {
        GTEST_SKIP() << "pulseaudio and pactl are not installed";
    }
    testing::PrivateSoundServer server(data.locations.home_folder / "pulse");
    ASSERT_TRUE(server.ready());
    // Thirty seconds is far longer than the checks take, so a stream that disappears was stopped
    // and did not simply reach its end.
    service.set_output_content(wav_of_seconds(30));
    choose_single(recording("talk.wav", wav_of_seconds(5)), "Show");
    prompts->message_answers.push_back(Prompts::Answer::yes);
    Shown shown;
    std::vector<std::string> heard;
    answer_result(shown, wxID_CANCEL, [&](AuditionResultDialog& dialog) {
        dialog.on_play();
        // Leaving early avoids reading an empty list; the missing entry then fails the count of
        // `heard` after the audition.
        if (!testing::eventually([&] { return server.streams().size() == 1; })) return;
        heard.push_back(server.streams()[0]);
        dialog.on_play();
        // Waits for exactly one stream that differs from the first: two at once would mean the old
        // one plays on, and the same one that nothing was restarted.
        if (!testing::eventually(
                [&] { return server.streams().size() == 1 && server.streams()[0] != heard[0]; }))
            return;
        heard.push_back(server.streams()[0]);
    });

    single().on_audition_single();

    EXPECT_EQ(heard.size(), 2u) << "each Play starts a new stream from the beginning";
    EXPECT_EQ(prompts->asked.back().kind, "dialog") << "no playback error";
    EXPECT_TRUE(testing::eventually([&] { return server.streams().empty(); })) << "closing stops the sound";
    EXPECT_EQ(focus(), single().shortcut_target('A'));
    EXPECT_TRUE(working_folders().empty());
}

// A player that records what it is asked to do.
class RecordingPlayer : public platform::AudioPlayer {
public:
    // The list belongs to the test and outlives the player, so even the destructor can still
    // record its call.
    explicit RecordingPlayer(std::vector<std::string>& calls) : calls_(calls) {}
    ~RecordingPlayer() override { calls_.push_back("destroyed"); }
    void play(const fs::path& path) override {
        // Recorded before the throw, so a failed attempt is seen in the list as well.
        calls_.push_back("play " + path.filename().string());
        if (fail_play) throw std::runtime_error("The sound output could not be opened: Access denied.");
    }
    void stop() override {
        calls_.push_back("stop");
        if (fail_stop) throw std::runtime_error("The sound output did not stop in time.");
    }
    bool playing() const override { return false; }
    // Public so that a test can change them through a plain pointer after the dialog has taken
    // ownership of the player.
    bool fail_play = false;
    bool fail_stop = false;

private:
    std::vector<std::string>& calls_;
};

TEST_F(AuditionTest, TheResultDialogPlaysFromTheStartStopsAndExplainsFailures) {
    const fs::path sample = temporary / "audition-output.wav";
    testing::write_file(sample, PROCESSED);
    std::vector<std::string> calls;
    auto player = std::make_unique<RecordingPlayer>(calls);
    // Taken before the move below empties `player`. It is valid only while the dialog lives, which
    // is why the dialog has a block of its own.
    RecordingPlayer* raw = player.get();
    {
        AuditionResultDialog dialog(frame, sample, "Report.", *prompts, std::move(player));
        dialog.on_play();
        dialog.on_play();
        dialog.on_stop();
        // The second Play comes with no stop before it: the dialog leaves starting over to the
        // player.
        EXPECT_THAT(calls, ElementsAre("play audition-output.wav", "play audition-output.wav", "stop"));

        raw->fail_play = true;
        raw->fail_stop = true;
        // One answer for each failure message, the first for Play and the second for Stop.
        prompts->message_answers = {Prompts::Answer::ok, Prompts::Answer::ok};
        dialog.on_play();
        dialog.on_stop();
        ASSERT_GE(prompts->asked.size(), 2u);
        EXPECT_EQ(prompts->asked[prompts->asked.size() - 2].text,
                  "The audition could not be played. The sound output could not be opened: Access denied.");
        EXPECT_EQ(prompts->asked.back().text,
                  "The audition could not be stopped. The sound output did not stop in time.");
        EXPECT_EQ(prompts->asked.back().title, "Audition playback");
        // fail_stop is still set, so an exception that escaped from this call would fail the test.
        dialog.stop_quietly();  // a failure here is nobody's business

        // A damaged sample is not handed to the player.
        raw->fail_play = false;
        // The sample was sound when the dialog opened and has been played since, so the refusal
        // shows that the file is checked again at each Play. With fail_play off, the error cannot
        // come from the player.
        testing::write_file(sample, "damaged");
        calls.clear();
        prompts->message_answers = {Prompts::Answer::ok};
        dialog.on_play();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(prompts->asked.back().text,
                  std::string("The audition could not be played. ") + BAD_AUDITION_MESSAGE);

        // Escape, the close box and "Return to settings" answer Cancel; the
        // accept button answers Apply.
        EXPECT_EQ(testing::run_modal(dialog, [] { wxUIActionSimulator().Char(WXK_ESCAPE); }), wxID_CANCEL);
        // Posted rather than handled at once, so that the dialog's own modal loop deals with it
        // and ends with its result.
        EXPECT_EQ(testing::run_modal(
                      dialog,
                      [&] { wxPostEvent(dialog.accept_button(), wxCommandEvent(wxEVT_BUTTON, wxID_APPLY)); }),
                  wxID_APPLY);
    }
    // The dialog owned the player, so leaving the block destroys both, and the player is called no
    // more after that.
    EXPECT_EQ(calls.back(), "destroyed");
}

}  // namespace
}  // namespace tarnwick
