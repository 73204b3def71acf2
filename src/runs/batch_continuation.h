#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runs/batch_run.h"
#include "runs/journal.h"

// A batch that the program left unfinished (it went away mid-run) goes on
// from the journal: the files not sent yet, with the settings the batch began
// with, and a report that covers every file of it. Window-free.
namespace tarnwick {

// "Continue the interrupted batch ({n} files left)".
std::string continue_batch_label(std::size_t files_left);

// What a continued run sends: the files at the places `to_send` in `batch`,
// with the batch's preset, processing and output choices. A file whose
// production in `entries` never got its recording is sent to that production
// again (no second one is created).
BatchRequest continued_request(const JournalBatch& batch, const std::vector<std::size_t>& to_send,
                               const std::vector<JournalEntry>& entries = {});

// The whole batch's result: the files that earlier runs finished (as
// `before`, the journal's batch when the continued run began, records them)
// and the continued run's `run`, whose request held the files at the places
// `sent`, in the batch's list order.
BatchResult whole_batch_result(const JournalBatch& before, const std::vector<std::size_t>& sent,
                               const BatchResult& run);

}  // namespace tarnwick
