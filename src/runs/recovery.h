#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/cancel_flag.h"
#include "runs/journal.h"
#include "runs/production_runner.h"
#include "service/auphonic_client.h"

// Picks up what an earlier session left: the productions of the journal are
// looked up at the service, finished ones downloaded into their own outputs
// folders, processing ones polled until they end. Window-free.
namespace tarnwick {

struct RecoveryResult {
    // "{title} finished; {n} outputs saved." for each production downloaded.
    std::vector<std::string> finished;
    std::size_t outputs_saved = 0;
    // "{title}: {reason}" for each production that failed, was gone from the
    // service or could not be saved whole.
    std::vector<std::string> failures;
    // Created but never started: the user decides whether they are deleted.
    std::vector<JournalEntry> unstarted;
    // Still in the journal when the check ended early (cancel or an outage).
    std::size_t left_for_later = 0;
    bool cancelled = false;
};

// Checks every production of `journal` (Journal::entries_to_check). A production leaves the journal when
// its outputs are all saved or its failure is reported; one whose outputs
// could not all be saved (a full disk, a vanished folder) stays for a later
// check. Unstarted ones stay until discard_unstarted. Status reads ride out an
// outage of `outage_tolerance`; after it the check ends and what is left stays.
// `update` hears a short sentence per event. Worker thread.
RecoveryResult check_unfinished(AuphonicClient& client, Journal& journal, const CancelFlag& cancel,
                                const ProgressCallback& update,
                                std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                                std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

// Deletes the unstarted productions at the service when `delete_at_service`,
// and takes them out of the journal either way (the user has decided about
// them; kept ones stay in History). Returns the sentences of deletions that
// failed; those stay in the journal. Worker thread.
std::vector<std::string> discard_unstarted(AuphonicClient& client, Journal& journal,
                                           const std::vector<JournalEntry>& unstarted,
                                           bool delete_at_service);

// The start-up question for `count` unfinished productions.
std::string unfinished_question(std::size_t count);

// The status message when a check has ended.
std::string recovery_summary(const RecoveryResult& result);

}  // namespace tarnwick
