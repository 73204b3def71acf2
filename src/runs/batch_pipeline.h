#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/cancel_flag.h"
#include "runs/batch_run.h"
#include "runs/journal.h"
#include "runs/paced_announcer.h"
#include "runs/production_runner.h"
#include "runs/waiting_limit.h"
#include "service/auphonic_client.h"

// A batch run as a pipeline: the files upload one at a time in list order,
// and while they do, the productions already started are processed at the
// service, polled and downloaded. Window-free.
namespace tarnwick {

// The status thread reads the statuses of every production it watches in one
// request a round, the account's newest STATUS_LIST_LENGTH productions (the
// batch's are among them unless others were created meanwhile), a round every
// POLL_WAIT_STEPS waits of `wait_step` (ten seconds). A production's own
// record is read only when that list shows it ended (once, before its
// download) or does not show it. So however many wait at the service, status
// reads stay at one a round plus one for each production that ends.
inline constexpr int STATUS_LIST_LENGTH = 2 * static_cast<int>(MAX_WAITING_PRODUCTIONS);

struct BatchOptions {
    // The waits between status reads (see POLL_WAIT_STEP) and the outage that
    // each production's status reads ride out; tests shorten both.
    std::chrono::milliseconds wait_step = POLL_WAIT_STEP;
    std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE;
    // The least time between two spoken messages; zero passes each on at once.
    std::chrono::milliseconds announcement_gap = ANNOUNCEMENT_GAP;
    // Receives the state line (batch_state_line) whenever it changes, from
    // either thread of the run; may be empty.
    ProgressCallback show_state;
    // Hears the limit of productions at the service (WaitingLimit) before
    // each upload when it differs from the one heard last, on the calling
    // thread; may be empty.
    std::function<void(std::size_t)> limit_changed;
    // Keeps each production from its creation until the run is finished
    // with it, and what became of each file, in the journal's batch (begun
    // by the caller); may be null. A production stays when the program goes
    // away, when the service stayed unreachable past the tolerance or when
    // an output could not be saved; a cancel ends the journal's batch.
    std::shared_ptr<Journal> journal;
    // The place in the journal's batch of each file of the request, for a
    // continued batch; empty when they are the same.
    std::vector<std::size_t> batch_files;
    // False: a cancel sends no stop request; the productions already
    // processing go on at the service and stay in the journal with the batch,
    // so a later check fetches their outputs and a continued run sends the
    // files not sent (the command-line program's Ctrl+C).
    bool stop_on_cancel = true;
};

// Runs every file of `request` as its own production, titled after its file
// name without the last extension, outputs downloaded into `output_folder`.
// Uploads (create, upload, start) run on the calling thread through
// `uploads`, one at a time in list order, while fewer started productions
// wait at the service than the batch's WaitingLimit allows (at most
// MAX_WAITING_PRODUCTIONS). A second thread reads the status of every started
// production in one round (see STATUS_LIST_LENGTH) and downloads the outputs
// of each as soon as it is done, one production at a time, through
// `statuses`: a client is used by one thread only.
//
// `update` hears, paced by `options.announcement_gap`: "Batch file {n} of
// {count}: {file}." before each upload, the upload's own progress, the
// default-output sentence, "{file} is processing at Auphonic.", "{file}
// finished; {n} outputs saved.", "{file} failed: {reason}. Continuing with the
// others." and, once an outage begins, UNREACHABLE_MESSAGE. Everything is
// passed on before the function returns.
//
// A failure of one file (create, upload, start, a production that fails, an
// outage beyond the tolerance) is recorded and the others go on. `cancel`
// ends a running upload within about a second, starts nothing new, sends a
// stop request for every production still processing and lets a running
// download finish; a file cut short counts neither as completed nor as failed
// (a stop request that fails is that file's failure). A download waiting to
// be tried again after a cut is not running: `cancel` ends the wait within
// about a second, that output and the production's later ones are listed as
// not saved (no part file stays), and the production stays in the journal
// for the check of unfinished productions. The result lists files in list
// order, whatever order they ended in.
BatchResult run_batch(AuphonicClient& uploads, AuphonicClient& statuses, const BatchRequest& request,
                      const CancelFlag& cancel, const ProgressCallback& update,
                      const std::filesystem::path& output_folder, const BatchOptions& options = {});

}  // namespace tarnwick
