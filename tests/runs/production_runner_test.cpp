/*
 * Runs whole productions against a fake Auphonic service and checks the requests it received, the
 * progress messages, the returned record and the files on disk. A run creates the production,
 * settles its outputs, uploads the recording, starts processing, reads the status until it is done
 * and then downloads. The fixture supplies the create and upload steps as callables and notes the
 * new production's uuid, which the tests need to script faults and to recognise requests. A cancel
 * flag is shared between the run and the progress receiver, so a test can cancel at an exact
 * message. The last group calls the download step directly on a finished record.
 */
#include "runs/production_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "service/client_fixture.h"
#include "support/delayed_cancel.h"
#include "support/files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::Fault;
using ::testing::HasSubstr;
using testing::read_file;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The pause between status reads, kept tiny because most runs here read the status at least twice.
constexpr auto FAST_WAIT = 5ms;

// Progress messages as the dialog would receive them, from any thread; can set
// the cancel flag when a given message arrives, as a user pressing Cancel then.
class Reports {
public:
    // Only a reference is kept, so the flag must outlive this object.
    explicit Reports(CancelFlag& cancel) : cancel_(cancel) {}

    // Written without the lock, so call it before the run starts. The text must equal the whole
    // message; while it is empty, nothing is cancelled.
    void cancel_on(std::string message) { cancel_on_ = std::move(message); }

    ProgressCallback callback() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            // The flag is set before the callback returns, so the run finds it set as soon as it
            // carries on after reporting this message.
            if (!cancel_on_.empty() && message == cancel_on_) cancel_.set();
        };
    }

    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    CancelFlag& cancel_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::string cancel_on_;
};

// Holds what one run needs: a client, a recording, a target folder, a cancel flag and a message
// log. GoogleTest builds a new fixture for each test, but a loop inside one test shares all of it,
// which is why such loops clear the request log and often use a flag of their own.
class RunnerTest : public ClientTest {
protected:
    RunnerTest() {
        client = make_client();
        recording = write_file("rec.wav", std::string(4000, 'a'));
    }

    // A preset on the service; `outputs` null leaves the preset without outputs.
    std::string add_preset(const json& outputs) {
        json preset = {{"preset_name", "Talk"}, {"uuid", "preset-talk"}};
        // Null leaves the key out altogether, which is different from sending an empty list.
        if (!outputs.is_null()) preset["output_files"] = outputs;
        service.set_presets(json::array({preset}));
        return "preset-talk";
    }

    CreateProduction create_with(const std::string& title, const std::string& preset,
                                 const AlgorithmSettings& algorithms = json::object(),
                                 const OutputSpec& output = std::nullopt,
                                 const std::optional<ProgrammeDetails>& details = std::nullopt) {
        // The arguments are copied into the lambda, since defaults such as json::object() are
        // temporaries that are gone by the time the run calls it. The fixture itself is captured
        // by pointer.
        return [=, this] {
            ProductionRecord record = client->create_single(title, preset, algorithms, output, details);
            // The uuid is stored before the hook runs and before the record goes back to the run.
            // A test can therefore script a fault for this very production ahead of its upload,
            // start or status requests.
            uuid = record["uuid"];
            if (after_create) after_create(uuid);
            return record;
        };
    }

    UploadRecordings upload_recording() {
        return [this](const std::string& id, const ProgressCallback& progress) {
            // The member recording is read when the upload happens, not when this lambda is made,
            // so a test may replace or delete the file beforehand.
            client->upload_single(id, recording, progress);
        };
    }

    // Uses the fixture's own flag and log and process_one's default outage tolerance. Tests that
    // need a fresh flag, another callback or a shorter tolerance call process_one themselves.
    std::optional<ProductionRecord> run(const CreateProduction& create, bool download = true,
                                        std::chrono::milliseconds wait = FAST_WAIT) {
        return process_one(*client, create, upload_recording(), cancel, reports.callback(), outputs_folder,
                           download, wait);
    }

    // "METHOD /path" of every request, queries left off.
    std::vector<std::string> routes() const {
        std::vector<std::string> result;
        for (const auto& request : service.requests()) result.push_back(request.method + " " + request.path);
        return result;
    }

    long count_route(const std::string& route) const {
        const auto all = routes();
        // Compares the whole string, so counting the GET of a production's own address leaves out
        // its downloads and its other routes.
        return std::count(all.begin(), all.end(), route);
    }

    // Builds on the latest uuid. With uuid "u1" the default gives /api/production/u1.json, and
    // "/stop.json" gives /api/production/u1/stop.json.
    std::string production_route(const std::string& rest = ".json") const {
        return "/api/production/" + uuid + rest;
    }

    std::unique_ptr<AuphonicClient> client;
    std::filesystem::path recording;
    // Only the path is set here. The folder does not exist at first, so several tests take its
    // absence as proof that no download began.
    std::filesystem::path outputs_folder = dir / "outputs";
    // Declared before reports, which refers to it, so that it is also destroyed after it.
    CancelFlag cancel;
    Reports reports{cancel};
    std::string uuid;
    // Called with the new uuid right after the creation; skipped while empty. It stays set across
    // the passes of a loop until a test replaces it.
    std::function<void(const std::string&)> after_create;
};

TEST_F(RunnerTest, FullProductionWithThePresetsOutputs) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}, {"bitrate", 192}}}));

    const auto record = run(create_with("Morning Show", preset));

    ASSERT_TRUE(record);
    // Each of the two status reads produces one message, first for processing and then for done.
    // The file name comes from the title, with the space turned into an underscore.
    EXPECT_THAT(reports.messages(),
                ElementsAre("Creating the Auphonic production.", "Uploading rec.wav.",
                            "Upload complete. Starting processing.", "Auphonic status: Audio Processing.",
                            "Auphonic status: Done.", "Downloading completed output Morning_Show.mp3."));
    const auto saved = outputs_folder / "Morning_Show.mp3";
    EXPECT_EQ((*record)["_local_downloads"], json::array({saved.string()}));
    EXPECT_EQ((*record)["_download_failures"], json::array());
    EXPECT_EQ((*record)["status"], 3);
    EXPECT_EQ(read_file(saved), testing::FakeAuphonic::pattern_content("Morning_Show.mp3", 1000));
    // The order matters as much as the set: the recording goes up before the start, and the
    // download follows the read that reported the end.
    EXPECT_THAT(routes(),
                ElementsAre("POST /api/productions.json", "POST " + production_route("/upload.json"),
                            "POST " + production_route("/start.json"), "GET " + production_route(),
                            "GET " + production_route(), "GET /download/" + uuid + "/Morning_Show.mp3"));
    const auto requests = service.requests();
    // Request 1 is the upload; 4000 bytes is the full length of the recording the fixture wrote.
    EXPECT_EQ(requests[1].parts.at(0).size, 4000u);
}

TEST_F(RunnerTest, APresetWithoutOutputsGetsMp3At320) {
    const auto preset = add_preset(nullptr);

    const auto record = run(create_with("Plain", preset));

    ASSERT_TRUE(record);
    const auto messages = reports.messages();
    ASSERT_GE(messages.size(), 2u);
    // Index 1 places this message straight after the creation message and so ahead of the upload.
    EXPECT_EQ(messages[1], "The selected preset supplied no output format. Added MP3 at 320 kbps.");
    const auto requests = service.requests();
    // Request 0 is the creation. The added format is posted to the production itself as a second
    // request, before any audio is sent.
    ASSERT_EQ(requests[1].method + " " + requests[1].path, "POST " + production_route());
    EXPECT_EQ(json::parse(requests[1].body),
              (json{{"output_files", {{{"format", "mp3"}, {"bitrate", 320}}}}}));
    EXPECT_EQ((*record)["_local_downloads"], json::array({(outputs_folder / "Plain.mp3").string()}));
    EXPECT_TRUE(std::filesystem::exists(outputs_folder / "Plain.mp3"));
}

TEST_F(RunnerTest, AConfirmedOutputOverrideReplacesThePresetsOutputs) {
    const auto preset =
        add_preset(json::array({{{"format", "mp3"}, {"bitrate", 192}}, {{"format", "flac"}}}));
    // The ending differs from the format on purpose: the saved file has to be Override.m4a, not
    // Override.aac.
    const json output = {{"format", "aac"}, {"ending", "m4a"}, {"bitrate", 128}};

    const auto record = run(create_with("Override", preset, json::object(), output));

    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["_local_downloads"], json::array({(outputs_folder / "Override.m4a").string()}));
    // One DELETE clears the preset's two outputs together. Without it they would still be there
    // beside the chosen one, and more than one file would be downloaded.
    EXPECT_EQ(count_route("DELETE " + production_route("/output_files.json")), 1);
    const auto messages = reports.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "The selected preset supplied no output format. Added MP3 at 320 kbps."),
              0);
}

TEST_F(RunnerTest, AnOverrideTheServiceDoesNotConfirmStopsBeforeTheUpload) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}, {"bitrate", 192}}}));
    // The service records the requested format at another bitrate.
    const json created = client->create_single("T", preset, json::object(), std::nullopt);
    uuid = created["uuid"];
    service.script("POST", "productions.json", Fault::reply(200, {{"data", created}}));
    service.script(
        "GET", "production/" + uuid + ".json",
        Fault::reply(
            200, {{"data", {{"uuid", uuid}, {"output_files", {{{"format", "mp3"}, {"bitrate", 128}}}}}}}));
    // Forgets the preparatory creation, leaving only the run's own requests to count.
    service.clear_requests();

    // 320 was asked for and the record read back says 128. The format matches, so the message
    // names the bitrate as the part that was not confirmed.
    EXPECT_EQ(error_of([&] {
                  run(create_with("T", preset, json::object(), json{{"format", "mp3"}, {"bitrate", 320}}));
              }),
              "Auphonic did not confirm the selected bitrate. Processing has not started.");
    EXPECT_EQ(count_route("POST " + production_route("/upload.json")), 0);
    EXPECT_EQ(count_route("POST " + production_route("/start.json")), 0);
    EXPECT_FALSE(std::filesystem::exists(outputs_folder));
}

TEST_F(RunnerTest, CustomSettingsAndProgrammeDetailsReachTheService) {
    const auto cover = write_file("cover.jpg", "\xFF\xD8\xFF jpeg bytes");
    const json algorithms = {{"denoise", true}, {"denoiseamount", 12}, {"loudnesstarget", -16}};
    const json details = {{"metadata", {{"artist", "Ann"}, {"album", "Season 2"}, {"track", "7"}}},
                          {"image", cover.string()}};

    // An empty preset name stands for no preset; the exact comparison of the request body below
    // shows that no preset key is sent for it.
    const auto record = run(create_with("Custom", "", algorithms, std::nullopt, details));

    ASSERT_TRUE(record);
    const auto requests = service.requests();
    ASSERT_EQ(requests[0].path, "/api/productions.json");
    // The title joins the other details inside metadata. The image path is absent from the JSON,
    // because the picture travels as a form part of its own.
    EXPECT_EQ(
        json::parse(requests[0].body),
        (json{{"metadata", {{"title", "Custom"}, {"artist", "Ann"}, {"album", "Season 2"}, {"track", "7"}}},
              {"algorithms", algorithms}}));
    // Searches by part name, so the test does not depend on where the artwork comes among the
    // requests.
    const auto artwork = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        return !request.parts.empty() && request.parts[0].name == "image";
    });
    ASSERT_NE(artwork, requests.end());
    EXPECT_EQ(artwork->parts[0].content, "\xFF\xD8\xFF jpeg bytes");
    // No preset, no outputs: the default MP3 is added and downloaded.
    EXPECT_EQ((*record)["_local_downloads"].size(), 1u);
}

TEST_F(RunnerTest, ProcessingAlreadyStartedIsConfirmedAndItsRecordIsTheFirstPoll) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    // A 409 reply to the start request means the production is already under way, which the run
    // has to confirm by reading it instead of failing.
    after_create = [this](const std::string& id) {
        service.script("POST", "production/" + id + "/start.json",
                       Fault::reply(409, {{"error_message", "Production already started."}}));
    };
    // Meanwhile the service has finished it, so the start is refused.
    auto callback = reports.callback();
    auto finish_on_service = [&, callback](const std::string& message) {
        callback(message);
        // This message is reported just before the start request. Changing the record inside the
        // callback therefore guarantees that the production is done by the time the start is
        // refused.
        if (message != "Upload complete. Starting processing.") return;
        json record = service.production(uuid);
        record["status"] = 3;
        record["status_string"] = "Done";
        for (auto& file : record["output_files"]) {
            // Outputs without an address are not downloaded, so a record finished by hand needs
            // one for each file.
            file["download_url"] =
                service.https_origin() + "/download/" + uuid + "/" + file["filename"].get<std::string>();
        }
        service.set_production(uuid, record);
    };

    // Called directly because run() would pass the plain callback instead of the one that finishes
    // the production.
    const auto record = process_one(*client, create_with("Queued", preset), upload_recording(), cancel,
                                    finish_on_service, outputs_folder, true, FAST_WAIT);

    ASSERT_TRUE(record);
    EXPECT_THAT(reports.messages(),
                ElementsAre("Creating the Auphonic production.", "Uploading rec.wav.",
                            "Upload complete. Starting processing.",
                            "Auphonic had already started this production. Current status: Done.",
                            "Auphonic status: Done.", "Downloading completed output Queued.mp3."));
    // Only the start confirmation read the production; its record was the first poll.
    EXPECT_EQ(count_route("GET " + production_route()), 1);
    EXPECT_TRUE(std::filesystem::exists(outputs_folder / "Queued.mp3"));
}

TEST_F(RunnerTest, WithoutDownloadTheDoneRecordIsReturnedAsIs) {
    const auto preset = add_preset(json::array({{{"format", "wav"}}}));
    const auto record = run(create_with("Excerpt", preset), /*download=*/false);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["status_string"], "Done");
    // The key is missing, not an empty list, so a caller can tell "not asked to download" from
    // "nothing was saved".
    EXPECT_FALSE(record->contains("_local_downloads"));
    EXPECT_FALSE(std::filesystem::exists(outputs_folder));
}

// A cancel request at each checkpoint before the processing started: nothing
// after it is sent, the production stays on the service, nothing is stopped.
TEST_F(RunnerTest, CancelBeforeTheStartLeavesTheProductionUnstarted) {
    struct Case {
        std::string cancel_on;
        bool during_upload;
    };
    for (const Case& c :
         {Case{"Creating the Auphonic production.", false}, Case{"Uploading rec.wav.", true}}) {
        SCOPED_TRACE(c.cancel_on);
        // Each case needs its own flag: one left set by the first case would end the second at its
        // first checkpoint.
        CancelFlag flag;
        Reports seen(flag);
        seen.cancel_on(c.cancel_on);
        add_preset(json::array({{{"format", "mp3"}}}));
        service.clear_requests();

        const auto record = process_one(*client, create_with("Stopped", "preset-talk"), upload_recording(),
                                        flag, seen.callback(), outputs_folder, true, FAST_WAIT);

        EXPECT_FALSE(record);
        // Cancel during the upload breaks it off (see the slow-upload test), so
        // how much of it reached the service is left open here.
        if (!c.during_upload) {
            EXPECT_EQ(count_route("POST " + production_route("/upload.json")), 0);
        }
        // With no start request there is nothing running on the service, so a stop request would
        // be out of place too.
        EXPECT_EQ(count_route("POST " + production_route("/start.json")), 0);
        EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 0);
        // In the first case the flag is already set while the creation is being sent, yet the
        // production exists afterwards. The request is completed and the cancel takes effect after
        // it.
        EXPECT_TRUE(service.has_production(uuid));
        EXPECT_EQ(seen.messages().back(),
                  c.during_upload ? "Uploading rec.wav." : "Creating the Auphonic production.");
    }
}

TEST_F(RunnerTest, CancelWhileWaitingBetweenPollsStopsTheProductionOnce) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    reports.cancel_on("Auphonic status: Audio Processing.");
    const auto started = std::chrono::steady_clock::now();

    // Waits of a minute each: only the cancel flag can end them in time.
    const auto record = run(create_with("Polled", preset), true, std::chrono::minutes(1));

    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(record);
    const auto messages = reports.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "Auphonic status: Audio Processing.");
    EXPECT_EQ(messages.back(), "Stopping the Auphonic production.");
    EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 1);
    // Nothing follows the stop request, not even a last status read.
    EXPECT_EQ(routes().back(), "POST " + production_route("/stop.json"));
    EXPECT_FALSE(std::filesystem::exists(outputs_folder));
}

TEST_F(RunnerTest, CancelDuringTheStartStopsBeforeTheFirstPoll) {
    add_preset(json::array({{{"format", "mp3"}}}));
    reports.cancel_on("Upload complete. Starting processing.");
    // The flag is set by the message that precedes the start request, and that request is still
    // sent. The run then stops the production before reading its status, hence one start, one stop
    // and no GET.
    EXPECT_FALSE(run(create_with("Started", "preset-talk")));
    EXPECT_EQ(count_route("POST " + production_route("/start.json")), 1);
    EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 1);
    EXPECT_EQ(count_route("GET " + production_route()), 0);
}

TEST_F(RunnerTest, AFailedProductionEndsWithTheServicesMessage) {
    struct Case {
        json status;
        std::string error_message;
        std::string expected;
    };
    // The status text marks a failure whatever its letter case, and is quoted as the service wrote
    // it. In the last case the text still says processing, and the error message alone ends the
    // run.
    const std::vector<Case> cases = {
        {"Failed", "", "Production failed with status Failed."},
        {"ERROR", "", "Production failed with status ERROR."},
        {"Audio Processing", "The audio file could not be decoded.", "The audio file could not be decoded."},
    };
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The hook refers to this pass's case and is replaced on the next pass, after which the
        // old one is not called again.
        after_create = [&](const std::string& id) {
            service.script("GET", "production/" + id + ".json",
                           Fault::reply(200, {{"data",
                                               {{"uuid", id},
                                                {"status", 2},
                                                {"status_string", c.status},
                                                {"error_message", c.error_message}}}}));
        };
        EXPECT_EQ(error_of([&] { run(create_with("Broken", preset)); }), c.expected);
        // The production ended by itself; stop requests belong to a cancel.
        EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(outputs_folder));
}

// The service failing at each step ends the run with that step's message and
// nothing downloaded.
TEST_F(RunnerTest, AServiceFailureAtEachStepEndsTheRun) {
    struct Case {
        std::string step;
        std::string method;
        std::string path;  // after "production/{uuid}"; "" is productions.json
        Fault fault;
        bool preset_outputs;
        std::function<std::string(const std::string& uuid)> expected;
    };
    // The expected texts are functions because some contain the uuid, which exists only once the
    // run has created the production.
    const std::vector<Case> cases = {
        {"create", "POST", "", Fault::reply(400, {{"error_message", "Title too long."}}), true,
         [](const std::string&) {
             return "Auphonic rejected the request at productions.json: Title too long.";
         }},
        {"default output", "POST", ".json", Fault::reply(500, {{"error_message", "Server busy."}}), false,
         [](const std::string& id) {
             return "Auphonic rejected the request at production/" + id + ".json: Server busy.";
         }},
        {"upload reset", "POST", "/upload.json", Fault::reset_after(500).repeated(-1), true,
         [](const std::string&) {
             // The connection is cut on every attempt, so the 4 in this message is the number of
             // attempts the upload makes before giving up.
             return "Could not upload rec.wav: the connection to Auphonic was lost 4 times. The production "
                    "stays "
                    "in the history; start it again later.";
         }},
        {"start refused", "POST", "/start.json",
         Fault::reply(402, {{"error_message", "Not enough credits."}}), true,
         [](const std::string& id) {
             // The explanation comes first and the service's own answer is kept at the end, so the
             // actual reason is not lost.
             return "Auphonic created the production but still reports it as incomplete. It is missing "
                    "required "
                    "production data. Review the selected file and Output settings, then retry. Auphonic's "
                    "start "
                    "response was: Auphonic rejected the request at production/" +
                    id + "/start.json: Not enough credits.";
         }},
        {"status read", "GET", ".json", Fault::raw(403, "<html>Forbidden</html>", "text/html"), true,
         [](const std::string& id) {
             // The body is HTML where JSON is expected. With a 403 this ends the run, whereas a
             // 502 page during polling counts as an outage and is retried.
             return "Auphonic returned an unreadable response at production/" + id + ".json.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The request that adds the default output is sent only when the preset has none, so that
        // case needs a preset without outputs to reach its fault.
        add_preset(c.preset_outputs ? json::array({{{"format", "mp3"}}}) : json(nullptr));
        uuid.clear();
        // A failing creation never yields a uuid, so its fault is scripted up front. The other
        // faults need the uuid in their path and wait for the hook.
        if (c.path.empty()) {
            service.script(c.method, "productions.json", c.fault);
        } else {
            after_create = [&](const std::string& id) {
                service.script(c.method, "production/" + id + c.path, c.fault);
            };
        }
        const std::string error = error_of([&] { run(create_with("Faulty", "preset-talk")); });
        // The hook refers to the current case, so it is dropped before that case goes out of
        // scope.
        after_create = nullptr;
        EXPECT_THAT(error, StartsWith(c.expected(uuid)));
        if (c.step == "upload reset") {
            // Said in words, without the request's address.
            EXPECT_EQ(error.find(".json"), std::string::npos) << error;
        }
        EXPECT_FALSE(std::filesystem::exists(outputs_folder));
    }
}

TEST_F(RunnerTest, AFailedStopRequestIsTheRunsError) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    reports.cancel_on("Auphonic status: Audio Processing.");
    after_create = [this](const std::string& id) {
        service.script("POST", "production/" + id + "/stop.json",
                       Fault::reply(500, {{"error_message", "No."}}));
    };
    const std::string error = error_of([&] { run(create_with("Unstoppable", preset)); });
    // An empty result would suggest that the production had been stopped, so a refused stop
    // surfaces as an error instead.
    EXPECT_EQ(error, "Auphonic rejected the request at production/" + uuid + "/stop.json: No.");
}

TEST_F(RunnerTest, AnUnreadableRecordingEndsTheRunBeforeTheStart) {
    add_preset(json::array({{{"format", "mp3"}}}));
    std::filesystem::remove(recording);
    // The file is first read for the upload, after the creation, so the system's own error comes
    // out at that point and the start is never reached.
    EXPECT_THROW(run(create_with("Lost", "preset-talk")), std::system_error);
    EXPECT_EQ(count_route("POST " + production_route("/start.json")), 0);
}

TEST_F(RunnerTest, AProcessWorkerYieldsTheRecordOrNothing) {
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    // The client is shared because the worker and both callables each hold on to it.
    std::shared_ptr<AuphonicClient> shared = make_client();
    auto create = [shared, preset] {
        return shared->create_single("Worker", preset, json::object(), std::nullopt);
    };
    auto upload = [shared, this](const std::string& id, const ProgressCallback& progress) {
        shared->upload_single(id, recording, progress);
    };
    auto worker = process_worker(shared, create, upload, outputs_folder, true, FAST_WAIT);

    const std::any done = worker(cancel, reports.callback());
    ASSERT_TRUE(done.has_value());
    // any_cast needs the exact type, so the worker has to store a ProductionRecord itself, not an
    // optional around one.
    EXPECT_EQ(std::any_cast<ProductionRecord>(done)["_local_downloads"],
              json::array({(outputs_folder / "Worker.mp3").string()}));

    CancelFlag cancelled;
    // A flag that is set before the worker begins gives an empty std::any, the same answer as a
    // cancel further on. The worker object can be called again after a finished run.
    cancelled.set();
    EXPECT_FALSE(worker(cancelled, [](const std::string&) {}).has_value());
}

// Status reads while the service is out of reach for a while: the run goes on
// and ends with the outputs downloaded, and the user hears once that Tarnwick
// keeps trying.
TEST_F(RunnerTest, PollingRidesOutAnOutage) {
    const std::vector<std::pair<std::string, Fault>> outages = {
        {"503", Fault::reply(503, {{"error_message", "Down for maintenance."}})},
        {"gateway page", Fault::raw(502, "<html>Bad gateway</html>", "text/html")},
        {"connection reset", Fault::reset_after(0)},
    };
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    for (const auto& [name, fault] : outages) {
        SCOPED_TRACE(name);
        CancelFlag flag;
        Reports seen(flag);
        // The capture fault = fault gives the hook an ordinary variable of its own in place of the
        // structured binding.
        after_create = [&, fault = fault](const std::string& id) {
            Fault outage = fault;
            // The fault lasts 400 ms and the run tolerates one minute, so the service is back long
            // before the run would give up. With pauses of 5 ms, several reads fail in the
            // meantime.
            service.script("GET", "production/" + id + ".json", outage.for_a_while(400ms));
        };
        service.clear_requests();

        const auto record = process_one(*client, create_with("Outage " + name, preset), upload_recording(),
                                        flag, seen.callback(), outputs_folder, true, FAST_WAIT, 1min);

        ASSERT_TRUE(record);
        // Rebuilds the name the service derives from the title: "Outage gateway page" becomes
        // Outage_gateway_page.mp3.
        std::string file_name = "Outage_" + name + ".mp3";
        std::replace(file_name.begin(), file_name.end(), ' ', '_');
        EXPECT_THAT(seen.messages(),
                    ElementsAre("Creating the Auphonic production.", "Uploading rec.wav.",
                                "Upload complete. Starting processing.",
                                "Auphonic could not be reached. Tarnwick keeps trying.",
                                "Auphonic status: Audio Processing.", "Auphonic status: Done.",
                                "Downloading completed output " + file_name + "."));
        EXPECT_EQ((*record)["_local_downloads"], json::array({(outputs_folder / file_name).string()}));
        EXPECT_EQ(read_file(outputs_folder / file_name),
                  testing::FakeAuphonic::pattern_content(file_name, 1000));
        // Two successful reads are needed for the two status messages, so 4 means at least two
        // failed ones, although the user was told only once.
        EXPECT_GE(count_route("GET " + production_route()), 4) << "several reads failed before two succeeded";
        EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 0);
    }
}

// A lasting outage ends the run after the tolerance with the last failure; a
// client error (4xx) ends it at once, without retrying.
TEST_F(RunnerTest, AnOutageBeyondTheToleranceOrAClientErrorEndsThePolling) {
    struct Case {
        std::string name;
        Fault fault;
        bool keeps_trying;
        std::string expected;  // after "production/{uuid}.json: "
    };
    // The 401 reply carries no error_message, so the run falls back on the standard name of that
    // status code.
    const std::vector<Case> cases = {
        {"lasting 503", Fault::reply(503, {{"error_message", "Down for maintenance."}}), true,
         "Down for maintenance."},
        {"404", Fault::reply(404, {{"error_message", "No such production."}}), false, "No such production."},
        {"401", Fault::reply(401, json::object()), false, "Unauthorized"},
    };
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CancelFlag flag;
        Reports seen(flag);
        after_create = [&](const std::string& id) {
            Fault fault = c.fault;
            // Minus one keeps the fault in place for good, so only the 300 ms tolerance or the
            // kind of error can end the polling.
            fault.times = -1;
            service.script("GET", "production/" + id + ".json", fault);
        };
        service.clear_requests();

        const std::string error = error_of([&] {
            process_one(*client, create_with("Gone", preset), upload_recording(), flag, seen.callback(),
                        outputs_folder, true, FAST_WAIT, 300ms);
        });

        EXPECT_EQ(error, "Auphonic rejected the request at production/" + uuid + ".json: " + c.expected);
        const auto messages = seen.messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), UNREACHABLE_MESSAGE), c.keeps_trying ? 1 : 0);
        if (c.keeps_trying) {
            // At least three reads show real retrying; a client error allows exactly one, because
            // asking again would not change the answer.
            EXPECT_GE(count_route("GET " + production_route()), 3);
        } else {
            EXPECT_EQ(count_route("GET " + production_route()), 1);
        }
        EXPECT_EQ(count_route("POST " + production_route("/stop.json")), 0);
        EXPECT_FALSE(std::filesystem::exists(outputs_folder));
    }
}

// A cancel during a slow upload (the recording, or the artwork sent with the
// creation) ends it promptly; processing is never started.
TEST_F(RunnerTest, CancelDuringASlowUploadEndsItAndStartsNothing) {
    struct Case {
        std::string name;
        bool large_artwork;
        std::string cancel_after;
    };
    // The body is 32 times the throttle figure set below, which keeps the transfer going well past
    // the moment of the cancel.
    const auto large = std::string(8 * 1024 * 1024, 'x');
    const auto cover = write_file("cover.png", large);
    const auto preset = add_preset(json::array({{{"format", "mp3"}}}));
    service.set_throttle(256 * 1024);
    for (const Case& c : {Case{"recording", false, "Uploading rec.wav."},
                          Case{"artwork", true, "Creating the Auphonic production."}}) {
        SCOPED_TRACE(c.name);
        // In the artwork case the recording is small, so the picture is the only slow transfer and
        // the one being interrupted.
        recording = write_file("rec.wav", c.large_artwork ? std::string(4000, 'a') : large);
        const json details = {{"metadata", json::object()}, {"image", cover.string()}};
        CancelFlag flag;
        Reports seen(flag);
        service.clear_requests();
        const auto create = c.large_artwork
                                ? create_with("Slow", preset, json::object(), std::nullopt, details)
                                : create_with("Slow", preset);
        std::optional<ProductionRecord> record;
        {
            testing::DelayedCancel press(
                flag,
                [&] {
                    // Waits for the message that announces the transfer, so the cancel falls
                    // inside it and not before it.
                    const auto messages = seen.messages();
                    return std::find(messages.begin(), messages.end(), c.cancel_after) != messages.end();
                },
                500ms);
            record = process_one(*client, create, upload_recording(), flag, seen.callback(), outputs_folder,
                                 true, FAST_WAIT);
            // Taken right after the return, so the 2 second limit covers only the time the run
            // needed to react.
            const auto ended = std::chrono::steady_clock::now();
            // If the run had finished first, the timing would prove nothing; the assertion also
            // guards the dereference on the next line.
            ASSERT_TRUE(press.set_at()) << "the run ended before Cancel was pressed";
            EXPECT_LT(ended - *press.set_at(), 2s);
        }

        EXPECT_FALSE(record);
        for (const auto& route : routes()) {
            // Checks the end of every route instead of building one from uuid. If the creation is
            // broken off before create_single returns, uuid still names the previous case's
            // production.
            EXPECT_THAT(route, ::testing::Not(::testing::EndsWith("/start.json")));
            EXPECT_THAT(route, ::testing::Not(::testing::EndsWith("/stop.json")));
        }
        const auto messages = seen.messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Upload complete. Starting processing."), 0);
        if (c.large_artwork) {
            EXPECT_EQ(std::count(messages.begin(), messages.end(), "Uploading rec.wav."), 0)
                << "the recording was not sent after the artwork";
        }
    }
    service.set_throttle(0);
    // Both productions stay on the service, unstarted.
    const json listed = client->productions();
    // The artwork case counts as well: its production already existed on the service when the
    // picture was cut off.
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& production : listed) EXPECT_EQ(production["status_string"], "Incomplete");
}

// A cancel during the automatic download ends the file being fetched and
// leaves nothing of it; the rest are not fetched.
TEST_F(RunnerTest, CancelDuringTheAutomaticDownloadLeavesNoPartialFile) {
    // Two outputs are needed: the first is interrupted, and the second shows that nothing further
    // is fetched.
    const auto preset = add_preset(json::array({{{"format", "mp3"}}, {{"format", "flac"}}}));
    service.set_output_size(8 * 1024 * 1024);
    service.set_throttle(256 * 1024);
    std::optional<ProductionRecord> record;
    {
        // A file being fetched carries the extra ending .part, so its presence shows that the
        // download is under way.
        testing::DelayedCancel press(
            cancel, [&] { return std::filesystem::exists(outputs_folder / "Fetched.mp3.part"); }, 300ms);
        record = run(create_with("Fetched", preset));
        const auto ended = std::chrono::steady_clock::now();
        ASSERT_TRUE(press.set_at()) << "the run ended before Cancel was pressed";
        EXPECT_LT(ended - *press.set_at(), 2s);
    }
    service.set_throttle(0);

    // Unlike a cancel before the end of processing, this one still returns the record, because the
    // production itself was completed.
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["_local_downloads"], json::array());
    // The stop is noted as one entry, however many files were left.
    EXPECT_EQ((*record)["_download_failures"],
              json::array({"Downloading stopped. Files already saved have been kept."}));
    // The folder stays, but neither Fetched.mp3 nor its .part file is in it.
    EXPECT_TRUE(std::filesystem::is_empty(outputs_folder));
    EXPECT_EQ(count_route("GET /download/" + uuid + "/Fetched.flac"), 0);
}

class DownloadTest : public RunnerTest {
protected:
    // A finished production with two outputs that share one file name.
    ProductionRecord finished_twins() {
        // Both outputs are MP3 and take their name from the same title, so both are called
        // Twin.mp3.
        const auto preset =
            add_preset(json::array({{{"format", "mp3"}, {"bitrate", 192}}, {{"format", "mp3"}}}));
        auto record = run(create_with("Twin", preset), /*download=*/false);
        EXPECT_TRUE(record);
        // Clears the requests of the run itself, so a test sees only those made by the download
        // step.
        service.clear_requests();
        // EXPECT_TRUE records a failure but does not leave the function, so an empty record is
        // returned instead of dereferencing an empty optional.
        return record.value_or(json::object());
    }
};

TEST_F(DownloadTest, SameNamesAndAnExistingFileGetNumberedNamesAndNothingIsReplaced) {
    const auto record = finished_twins();
    std::filesystem::create_directories(outputs_folder);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the download looks for a free name.
    std::ofstream(outputs_folder / "Twin.mp3") << "precious";
    CancelFlag unused;
    Reports seen(unused);

    const auto result = download_completed_outputs(*client, record, outputs_folder, seen.callback());

    // The number goes before the ending. Twin.mp3 is taken, so the first output becomes (2); that
    // name is then taken too, and the second output becomes (3).
    const auto second = outputs_folder / "Twin (2).mp3";
    const auto third = outputs_folder / "Twin (3).mp3";
    EXPECT_EQ(result["_local_downloads"], json::array({second.string(), third.string()}));
    EXPECT_EQ(result["_download_failures"], json::array());
    EXPECT_EQ(read_file(outputs_folder / "Twin.mp3"), "precious");
    EXPECT_EQ(read_file(second), testing::FakeAuphonic::pattern_content("Twin.mp3", 1000));
    EXPECT_TRUE(std::filesystem::exists(third));
    // The messages give the name the file gets on disk, not the name the service uses.
    EXPECT_THAT(seen.messages(), ElementsAre("Downloading completed output Twin (2).mp3.",
                                             "Downloading completed output Twin (3).mp3."));
    EXPECT_EQ(result["uuid"], record["uuid"]) << "the record itself is kept";
}

TEST_F(DownloadTest, AFailedFileIsListedAndTheOthersAreStillSaved) {
    const auto record = finished_twins();
    // Every attempt of the first file is cut; the second file gets through.
    service.script("GET", "/download/" + uuid + "/Twin.mp3", Fault::reset_after(200).repeated(4));

    const auto result =
        download_completed_outputs(*client, record, outputs_folder, [](const std::string&) {});

    ASSERT_EQ(result["_download_failures"].size(), 1u);
    EXPECT_EQ(result["_download_failures"][0].get<std::string>(),
              "Twin.mp3: Download failed: the connection to Auphonic was lost 4 times.");
    // The failed file left nothing behind, so the second one took its free name.
    EXPECT_EQ(result["_local_downloads"], json::array({(outputs_folder / "Twin.mp3").string()}));
    EXPECT_EQ(read_file(outputs_folder / "Twin.mp3"),
              testing::FakeAuphonic::pattern_content("Twin.mp3", 1000));
}

TEST_F(DownloadTest, AFolderThatCannotBeCreatedDownloadsNothing) {
    const auto record = finished_twins();
    // An ordinary file stands where the parent folder should be. Creating a folder below it fails
    // whatever rights the user has, which a test based on permissions could not promise.
    const auto blocker = write_file("not-a-folder", "x");
    const auto folder = blocker / "outputs";

    const auto result = download_completed_outputs(*client, record, folder, [](const std::string&) {});

    EXPECT_EQ(result["_local_downloads"], json::array());
    // One entry stands for the whole folder, although the record has two outputs.
    ASSERT_EQ(result["_download_failures"].size(), 1u);
    EXPECT_EQ(result["_download_failures"][0].get<std::string>(),
              "Could not create " + folder.string() + ": Not a directory.");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadTest, ACancelFlagStopsBetweenFilesAndKeepsWhatWasSaved) {
    const auto record = finished_twins();
    CancelFlag stop;
    Reports seen(stop);
    seen.cancel_on("Downloading completed output Twin.mp3.");

    // The flag is an optional last argument; the other download tests leave it out and cannot be
    // stopped. Here it is set when the first file is announced. That file is still saved, and the
    // flag takes effect before the second.
    const auto result = download_completed_outputs(*client, record, outputs_folder, seen.callback(), &stop);

    EXPECT_EQ(result["_local_downloads"], json::array({(outputs_folder / "Twin.mp3").string()}));
    EXPECT_EQ(result["_download_failures"],
              json::array({"Downloading stopped. Files already saved have been kept."}));
    EXPECT_TRUE(std::filesystem::exists(outputs_folder / "Twin.mp3"));
}

TEST_F(DownloadTest, OnlyFilesWithADownloadAddressAreFetched) {
    ProductionRecord record = finished_twins();
    // One output loses its address and the other its name. The first is left out of the saved
    // files, and the second is saved under the fallback name "output", without an ending.
    record["output_files"][0].erase("download_url");
    record["output_files"][1]["filename"] = "";
    const auto result =
        download_completed_outputs(*client, record, outputs_folder, [](const std::string&) {});
    EXPECT_EQ(result["_local_downloads"], json::array({(outputs_folder / "output").string()}));
}

}  // namespace
}  // namespace tarnwick
