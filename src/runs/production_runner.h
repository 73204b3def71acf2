#pragma once

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/cancel_flag.h"
#include "service/auphonic_client.h"
#include "service/service_types.h"

// Takes one production through its life on the service: create, make sure it
// has an output, upload, start (or find it started), poll until done or
// failed, download every finished file. Window-free; runs on the worker
// thread of a progress dialog and talks to the user only through `update`.
namespace tarnwick {

// Between two status reads the runner waits POLL_WAIT_STEPS times for at most
// POLL_WAIT_STEP on the cancel flag, so a cancel request is seen within a
// second. Tests pass a shorter step.
inline constexpr std::chrono::milliseconds POLL_WAIT_STEP{1000};
inline constexpr int POLL_WAIT_STEPS = 10;

// How long status reads may keep failing for a passing reason (the service
// unreachable, or a 5xx reply) before the run ends with the last failure. The
// user hears UNREACHABLE_MESSAGE once when such an outage begins.
inline constexpr std::chrono::milliseconds OUTAGE_TOLERANCE = std::chrono::minutes(2);
inline constexpr char UNREACHABLE_MESSAGE[] = "Auphonic could not be reached. Tarnwick keeps trying.";

// Creates the production on the service and returns its record. Runs on the
// worker thread: every value it sends was captured on the GUI thread before.
using CreateProduction = std::function<ProductionRecord()>;
// Uploads the recordings of the production `uuid`, reporting through the
// progress callback (for example AuphonicClient::upload_single).
using UploadRecordings = std::function<void(const std::string& uuid, const ProgressCallback& progress)>;
// The shape of a progress dialog's worker (the same type as the dialog's
// `Worker`, spelled without the toolkit).
using ProductionWorker = std::function<std::any(const CancelFlag& cancel, const ProgressCallback& update)>;

// A production that processing was asked to start: its identifier and, when
// the service had already started it, the record the service returned.
struct StartedProduction {
    std::string uuid;
    std::optional<ProductionRecord> record;
};

// The first half of process_one: creates the production, gives it the default
// output when it has none, uploads its recordings and starts processing (or
// finds it started). The default output's sentence and the upload's progress
// go to `update`; "Creating...", "Upload complete..." and "had already
// started" go to `steps`. Returns nothing when `cancel` cut it short before
// the start: the production stays on the service, not started. `cancel` also
// ends `client`'s transfers here (AuphonicClient::set_cancel_flag). Throws the
// error of the step that failed. Worker thread.
std::optional<StartedProduction> create_and_start(AuphonicClient& client, const CreateProduction& create,
                                                  const UploadRecordings& upload, const CancelFlag& cancel,
                                                  const ProgressCallback& update,
                                                  const ProgressCallback& steps);

// Waits the time between two status reads, POLL_WAIT_STEPS times `step` on
// `cancel`; true when the flag ended the wait.
bool wait_between_polls(const CancelFlag& cancel, std::chrono::milliseconds step);

// Reads the status of the started production `uuid` until the service
// reports it done, saying each status, and gives its last record; `record` is
// the one the start gave, if any. Rides out an outage shorter than
// `outage_tolerance` (then throws ServiceUnavailable). Nothing when `cancel`
// ended the wait: the production still runs at the service, and what to do
// with it is the caller's. Throws the production's own error when it failed.
// Worker thread.
std::optional<ProductionRecord> wait_until_done(AuphonicClient& client, const std::string& uuid,
                                                std::optional<ProductionRecord> record,
                                                const CancelFlag& cancel, const ProgressCallback& update,
                                                std::chrono::milliseconds wait_step,
                                                std::chrono::milliseconds outage_tolerance);

// True when the service reports `record` done. Throws the production's own
// AuphonicError (its `error_message`, or "Production failed with status
// {status}.") when the service reports it failed.
bool production_done(const ProductionRecord& record);

// The outage rule of status reads: reads that fail for a passing reason
// (ServiceUnavailable) are forgiven until `tolerance` has passed since the
// first of them; a successful read ends the outage.
class OutageClock {
public:
    enum class Verdict { began, goes_on, too_long };

    explicit OutageClock(std::chrono::milliseconds tolerance) : tolerance_(tolerance) {}

    // A read failed now: the first failure of an outage, a later one within
    // the tolerance, or one after it.
    Verdict failed(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    void succeeded() { began_.reset(); }

private:
    std::chrono::milliseconds tolerance_;
    std::optional<std::chrono::steady_clock::time_point> began_;
};

// Runs one production from creation to its downloaded outputs. Returns the
// finished record (with `_local_downloads` and `_download_failures` when
// `download_outputs`), or nothing when it stopped because `cancel` was set:
// before the start the production stays on the service unstarted; while
// polling a stop request is sent first. For the run, `cancel` also ends
// `client`'s uploads and downloads within about a second (see
// AuphonicClient::set_cancel_flag), so `create` and `upload` should use that
// client. Status reads ride out an outage of up to `outage_tolerance`. Throws
// the AuphonicError of the step that failed (a production the service reports
// as failed included), or what `create`/`upload` throw. Worker thread;
// `update` may be called from the upload's announcer thread too.
std::optional<ProductionRecord> process_one(AuphonicClient& client, const CreateProduction& create,
                                            const UploadRecordings& upload, const CancelFlag& cancel,
                                            const ProgressCallback& update,
                                            const std::filesystem::path& output_folder,
                                            bool download_outputs = true,
                                            std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                                            std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

// A progress-dialog worker that calls process_one with the dialog's cancel
// flag and update function. Its result holds the ProductionRecord, or is empty
// after a cancel. The worker shares ownership of `client`.
ProductionWorker process_worker(std::shared_ptr<AuphonicClient> client, CreateProduction create,
                                UploadRecordings upload, std::filesystem::path output_folder,
                                bool download_outputs = true,
                                std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                                std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

// Downloads every output file of `record` that has a download address into
// `output_folder` (created with its parents), each under a free name so that
// no existing file is ever replaced. Sets `_local_downloads` (full paths of
// the files saved, in record order) and `_download_failures` (one sentence per
// file not saved, or one for a folder that could not be created or for
// downloads stopped through `cancel`) and returns the record. Failures of
// single files are collected, never thrown. `cancel` may be null; it is tested
// before each file, and a download that the client's own cancel flag ends
// (AuphonicClient::set_cancel_flag) leaves no file and stops the rest the same
// way. A download cut off by the network goes on after a wait (see
// AuphonicClient::download); its retry sentence goes to `retry_notices`, or
// to `update` when that is empty. Worker thread.
ProductionRecord download_completed_outputs(AuphonicClient& client, ProductionRecord record,
                                            const std::filesystem::path& output_folder,
                                            const ProgressCallback& update,
                                            const CancelFlag* cancel = nullptr,
                                            const ProgressCallback& retry_notices = {});

// The sentence of `_download_failures` for downloads that a cancel stopped.
inline constexpr char DOWNLOADS_STOPPED_MESSAGE[] =
    "Downloading stopped. Files already saved have been kept.";

// True when a record that download_completed_outputs returned lists no
// output that could not be saved.
bool all_outputs_saved(const ProductionRecord& record);

// True when a cancel stopped the downloads of such a record.
bool downloads_stopped(const ProductionRecord& record);

// The status text of a production record: `status_string`, or "Processing"
// when it is missing or empty.
std::string production_status_text(const ProductionRecord& record);

}  // namespace tarnwick
