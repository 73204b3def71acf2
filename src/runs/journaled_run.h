#pragma once

#include <filesystem>
#include <memory>

#include "runs/journal.h"
#include "runs/production_runner.h"

namespace tarnwick {

// process_worker with the production kept in `journal` from its creation
// until the run is over with it: it leaves when its outputs are all saved,
// when the run failed and says so, or when the user cancelled. It stays when
// the program goes away mid-run, when the service could not be reached for
// longer than the outage tolerance (the production goes on there), or when an
// output could not be saved: the next start offers to fetch what is done.
// `entry` gives the title, section and outputs folder; its uuid is filled in
// at creation. A null `journal` keeps nothing.
ProductionWorker journaled_worker(std::shared_ptr<Journal> journal, JournalEntry entry,
                                  std::shared_ptr<AuphonicClient> client, CreateProduction create,
                                  UploadRecordings upload, bool download_outputs = true,
                                  std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                                  std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

}  // namespace tarnwick
