#include "dialogs/update_dialogs.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <atomic>
#include <thread>

#include "app/main_frame.h"
#include "base/build_settings.h"
#include "base/update_error.h"
#include "manifest_samples.h"
#include "platform/speech_output.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/reading_dialog.h"
#include "update_fixture.h"
#include "updates/download.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::MANIFEST_PATH;
using testing::sample_manifest;

constexpr char INSTALLER_PATH[] = "/TarnwickUpdates/TarnwickSetup-2.7.0.exe";

// A screen reader that accepts everything and remembers what it was given.
class RecordingScreenReader : public platform::SpeechOutput {
public:
    std::vector<std::string> spoken() {
        std::lock_guard lock(mutex_);
        return spoken_;
    }
    bool is_system_output() override { return false; }
    platform::SpeechResult speak(const std::string& text, bool) override {
        std::lock_guard lock(mutex_);
        spoken_.push_back(text);
        return platform::SpeechResult::accepted;
    }
    platform::SpeechResult braille(const std::string&) override { return platform::SpeechResult::accepted; }

private:
    std::mutex mutex_;
    std::vector<std::string> spoken_;
};

UpdateProgressDialog* open_progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<UpdateProgressDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// The progress dialog, open or still held back (quick work opens none).
UpdateProgressDialog* progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<UpdateProgressDialog*>(window)) return dialog;
    }
    return nullptr;
}

// Plays the user's part while a progress dialog is open: every few
// milliseconds, `act` gets the open dialog and returns true once it has acted.
class WhileProgressShows {
public:
    explicit WhileProgressShows(std::function<bool(UpdateProgressDialog&)> act) : act_(std::move(act)) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (done_) return;
            if (auto* dialog = open_progress_dialog()) done_ = act_(*dialog);
        });
        timer_.Start(5);
    }
    bool done() const { return done_; }

private:
    std::function<bool(UpdateProgressDialog&)> act_;
    wxTimer timer_;
    bool done_ = false;
};

std::string installer_bytes(std::size_t size) {
    std::string bytes(size, 'x');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

class UpdateFlowTest : public testing::UpdateTest {
protected:
    struct ReaderSelector : platform::SpeechSelector {
        std::shared_ptr<platform::SpeechOutput> first_available_output() override {
            return std::shared_ptr<platform::SpeechOutput>(std::shared_ptr<void>(), &reader);
        }
    };
    static inline RecordingScreenReader reader;

    void SetUp() override {
        platform::set_speech_selector_factory([] { return std::make_unique<ReaderSelector>(); });
        frame = new wxFrame(nullptr, wxID_ANY, "Tarnwick");
        focus_target = new wxButton(frame, wxID_ANY, "Target");
        frame->Show();
        frame->Raise();
        testing::pump_events();
        focus_target->SetFocus();
        testing::pump_events();

        host.parent = frame;
        host.prompts = &prompts;
        host.set_status = [this](const std::string& message) { statuses.push_back(message); };
        host.close_program = [this] { ++closed; };

        operations.running_version = "2.6.40";
        operations.find_installation = [this] {
            ++installations_found;
            return Installation{dir.path(), true};
        };
        operations.check = [this](const CancelFlag& cancel, const UpdateProgress& progress) {
            return std::any(check_for_update(cancel, progress, server));
        };
        operations.download = [this](const Release& release, const CancelFlag& cancel,
                                     const UpdateProgress& progress) {
            return std::any(download_update(release, cancel, progress, server));
        };
        operations.launch = [this](const Download& download, const Installation& installation) {
            launched_path = download.path;
            launched_existed = std::filesystem::exists(download.path);
            EXPECT_EQ(installation, (Installation{dir.path(), true}));
        };
    }

    void TearDown() override {
        platform::set_speech_selector_factory(nullptr);
        frame->Destroy();
        testing::pump_events(20ms);
    }

    void serve_release(const std::string& version, const std::string& bytes) {
        fake.serve(MANIFEST_PATH, sample_manifest(version, bytes.size(), hash_of(bytes)).dump());
        fake.serve("/TarnwickUpdates/TarnwickSetup-" + version + ".exe", bytes);
    }

    std::size_t installer_requests() const {
        std::size_t count = 0;
        for (const auto& request : fake.requests()) count += request.path != MANIFEST_PATH;
        return count;
    }

    wxFrame* frame = nullptr;
    wxButton* focus_target = nullptr;
    testing::ScriptedPrompts prompts;
    UpdateFlowHost host;
    UpdateOperations operations;
    std::vector<std::string> statuses;
    int closed = 0;
    int installations_found = 0;
    std::filesystem::path launched_path;
    bool launched_existed = false;
};

TEST_F(UpdateFlowTest, NewerReleaseIsOfferedDownloadedAndHandedOver) {
    serve_release("2.7.0", installer_bytes(600000));
    std::string details;
    std::string notes;
    std::string go_label;
    prompts.dialog_answers.push_back([&](wxDialog& dialog) {
        auto& offer = dynamic_cast<UpdateOfferDialog&>(dialog);
        details = offer.details()->GetValue().utf8_string();
        notes = offer.notes()->GetValue().utf8_string();
        go_label = offer.go_button()->GetLabel().utf8_string();
        EXPECT_EQ(offer.GetTitle(), "Tarnwick update");
        EXPECT_EQ(offer.go_button()->GetName(), "Download and install");
        return wxID_OK;
    });
    check_for_updates(host, operations);

    EXPECT_EQ(installations_found, 1);
    EXPECT_EQ(
        details.rfind("An update is available.\nCurrent version: 2.6.40\nAvailable version: 2.7.0\n", 0), 0u);
    EXPECT_EQ(notes, "Faster uploads.");
    EXPECT_EQ(go_label, "&Download and install");
    EXPECT_TRUE(launched_existed);
    EXPECT_EQ(launched_path.filename(), "TarnwickSetup-2.7.0.exe");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(statuses.empty());
    ASSERT_EQ(prompts.asked.size(), 1u);  // the offer, nothing else
    const auto spoken = reader.spoken();
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "Download complete and verified."), spoken.end());
}

TEST_F(UpdateFlowTest, EqualReleaseOffersReinstallAndCancelEndsQuietly) {
    serve_release("2.6.40", installer_bytes(1000));
    std::string heading;
    prompts.dialog_answers.push_back([&](wxDialog& dialog) {
        auto& offer = dynamic_cast<UpdateOfferDialog&>(dialog);
        EXPECT_EQ(offer.go_button()->GetLabel(), "&Reinstall current version");
        EXPECT_EQ(offer.go_button()->GetName(), "Reinstall current version");
        heading = offer.details()->GetValue().utf8_string().substr(0, 52);
        return wxID_CANCEL;
    });
    check_for_updates(host, operations);
    EXPECT_EQ(heading, "You have the current version. You can reinstall it t");
    EXPECT_EQ(installer_requests(), 0u);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(statuses.empty());
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), focus_target);
}

TEST_F(UpdateFlowTest, OlderReleaseIsNotOffered) {
    serve_release("2.6.39", installer_bytes(1000));
    prompts.message_answers.push_back(Prompts::Answer::ok);
    check_for_updates(host, operations);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "message");
    EXPECT_EQ(prompts.asked[0].title, "Tarnwick update");
    EXPECT_EQ(prompts.asked[0].text,
              "This copy is newer than the release available online. No changes have been made.");
}

TEST_F(UpdateFlowTest, FailuresShowTheirMessageAndLeaveNothing) {
    fake.serve(MANIFEST_PATH, R"({"product": "Tarnwick", "schema": 2})");
    prompts.message_answers.push_back(Prompts::Answer::ok);
    check_for_updates(host, operations);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Tarnwick update");
    EXPECT_EQ(prompts.asked[0].text, "The server file is not a supported Tarnwick update list.");

    // A refused installation stops before the network.
    const auto before = fake.requests().size();
    const auto found = operations.find_installation;
    operations.find_installation = []() -> Installation {
        throw UpdateError("The application folder is not valid.");
    };
    prompts.message_answers.push_back(Prompts::Answer::ok);
    check_for_updates(host, operations);
    EXPECT_EQ(prompts.asked.back().text, "The application folder is not valid.");
    EXPECT_EQ(fake.requests().size(), before);

    // A hand-over that fails discards the download.
    operations.find_installation = found;
    serve_release("2.7.0", installer_bytes(5000));
    operations.launch = [](const Download&, const Installation&) { throw std::runtime_error("boom"); };
    prompts.dialog_answers.push_back([](wxDialog&) { return wxID_OK; });
    prompts.message_answers.push_back(Prompts::Answer::ok);
    check_for_updates(host, operations);
    EXPECT_EQ(prompts.asked.back().text, "The update could not be completed. Please try again later.");
    EXPECT_TRUE(files_left().empty());
    EXPECT_EQ(closed, 0);
}

TEST_F(UpdateFlowTest, CancelDuringTheCheckSetsTheStatusOnly) {
    fake.serve_slowly(MANIFEST_PATH, 60000, 10, 20ms);
    WhileProgressShows user([](UpdateProgressDialog& dialog) {
        if (dialog.message_text()->GetLabel() != "Checking for updates.") return false;
        EXPECT_EQ(dialog.GetTitle(), "Tarnwick update");
        EXPECT_EQ(dialog.cancel_button()->GetName(), "Cancel update");
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dialog.cancel_button());
        dialog.cancel_button()->ProcessWindowEvent(click);
        return true;
    });
    check_for_updates(host, operations);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(statuses, std::vector<std::string>{"Update cancelled. Your application has not changed."});
    EXPECT_TRUE(prompts.asked.empty());
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), focus_target);
}

TEST_F(UpdateFlowTest, CancelAsTheDownloadFinishesLeavesNoInstaller) {
    serve_release("2.7.0", installer_bytes(300000));
    prompts.dialog_answers.push_back([](wxDialog&) { return wxID_OK; });
    // The download completes, then waits for the user's cancel before returning.
    std::atomic<bool> finished{false};
    operations.download = [this, &finished](const Release& release, const CancelFlag& cancel,
                                            const UpdateProgress& progress) {
        Download download = download_update(release, cancel, progress, server);
        finished = true;
        // The window opens only after a moment; the user cancels in it.
        cancel.wait_for(15s);
        return std::any(download);
    };
    WhileProgressShows user([&](UpdateProgressDialog& dialog) {
        if (!finished) return false;
        dialog.stop();
        return true;
    });
    check_for_updates(host, operations);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(statuses, std::vector<std::string>{"Update cancelled. Your application has not changed."});
    EXPECT_TRUE(launched_path.empty());
    // The worker discards once it sees the cancel.
    EXPECT_TRUE(testing::pump_events_until([&] { return files_left().empty(); }));
}

TEST_F(UpdateFlowTest, MessagesAreShownAndAnnouncedInOrder) {
    std::string last_label;
    std::string last_name;
    const auto result =
        update_work(frame, "Starting.", [&](const CancelFlag&, const UpdateProgress& progress) {
            for (const char* message : {"One.", "Two.", "Three.", "Four."}) progress(message);
            // All four arrive within one timer tick.
            std::this_thread::sleep_for(250ms);
            wxTheApp->CallAfter([&] {
                last_label = progress_dialog()->message_text()->GetLabel().utf8_string();
                last_name = progress_dialog()->message_text()->GetName().utf8_string();
            });
            std::this_thread::sleep_for(250ms);
            return std::any(std::string("done"));
        });
    EXPECT_EQ(std::any_cast<std::string>(result), "done");
    EXPECT_EQ(last_label, "Four.");
    EXPECT_EQ(last_name, "Update progress: Four.");
    const auto spoken = reader.spoken();
    const std::vector<std::string> expected{"One.", "Two.", "Three.", "Four."};
    ASSERT_GE(spoken.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(spoken.end() - 4, spoken.end()), expected);
}

TEST_F(UpdateFlowTest, PackageManagedCopyIsOnlyTold) {
    serve_release("2.7.0", installer_bytes(1000));
    operations.package_note = "Update it with the package manager.";
    std::string details;
    prompts.dialog_answers.push_back([&](wxDialog& dialog) {
        auto& offer = dynamic_cast<UpdateOfferDialog&>(dialog);
        EXPECT_EQ(offer.go_button(), nullptr);
        EXPECT_EQ(offer.cancel_button()->GetLabel(), "&Close");
        details = offer.details()->GetValue().utf8_string();
        return wxID_CANCEL;
    });
    check_for_updates(host, operations);
    EXPECT_EQ(installations_found, 0);
    EXPECT_NE(details.find("\n\nUpdate it with the package manager."), std::string::npos);
    EXPECT_EQ(installer_requests(), 0u);
    EXPECT_TRUE(prompts.asked.size() == 1u && statuses.empty());
}

TEST(AboutBox, ShowsNameVersionAndLocationWithCopy) {
    testing::TempDir home;
    testing::ScopedEnv home_env{"HOME", home.path().c_str()};
    testing::ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    auto owned = std::make_unique<testing::ScriptedPrompts>();
    auto* prompts = owned.get();
    auto* frame = new MainFrame(false, std::move(owned));
    frame->Show();
    testing::pump_events();
    std::string title;
    std::string text;
    bool has_copy = false;
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        auto& reading = dynamic_cast<ReadingDialog&>(dialog);
        title = reading.GetTitle().utf8_string();
        text = reading.text_field()->GetValue().utf8_string();
        has_copy = reading.copy_result() != nullptr;
        return wxID_CANCEL;
    });
    frame->on_about();
    EXPECT_EQ(title, "About Tarnwick");
    EXPECT_TRUE(has_copy);
    const std::string executable = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_NE(text.find("Version: " TARNWICK_VERSION "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Running from:\n" + executable + "\n"), std::string::npos) << text;
    frame->Destroy();
    testing::pump_events(20ms);
}

}  // namespace
}  // namespace tarnwick
