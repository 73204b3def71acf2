#pragma once

#include <filesystem>
#include <memory>

#include "runs/journal.h"
#include "runs/production_runner.h"

namespace tarnwick {

// Follows the failure of a kept run whose recordings never reached its
// production (the network cut every upload, say): Start makes a new one, and
// the check of unfinished productions at the next start asks whether to
// delete this one.
inline constexpr char UNSENT_PRODUCTION_ADVICE[] =
    "Starting again makes a new production; when Tarnwick next starts, it offers to delete this one.";

// process_worker with the production kept in `journal` from its creation
// until the run is over with it: it leaves when its outputs are all saved,
// when the run failed and says so, or when the user cancelled. It stays when
// the program goes away mid-run, when the service could not be reached for
// longer than the outage tolerance (the production goes on there), when the
// service could not be reached to receive the recordings (the failure then
// ends with UNSENT_PRODUCTION_ADVICE; the production was never started), or
// when an output could not be saved: the next start offers to fetch what is
// done and to delete what was never started.
// `entry` gives the title, section and outputs folder; its uuid is filled in
// at creation. A null `journal` keeps nothing.
ProductionWorker journaled_worker(std::shared_ptr<Journal> journal, JournalEntry entry,
                                  std::shared_ptr<AuphonicClient> client, CreateProduction create,
                                  UploadRecordings upload, bool download_outputs = true,
                                  std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                                  std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

}  // namespace tarnwick
