/*
 * Translates between places in the journal's batch and indexes in the shorter request of a
 * continued run. continued_request() picks the files by place, and whole_batch_result() maps the
 * run's indexes back to places and fills in what earlier runs finished. The `sent` list must hold
 * the places in the order in which their files went into the request.
 */
#include "runs/batch_continuation.h"

#include <algorithm>

#include "base/counted_text.h"

namespace tarnwick {

std::string continue_batch_label(std::size_t files_left) {
    return "Continue the interrupted batch (" + counted(files_left, "file", "files") + " left)";
}

BatchRequest continued_request(const JournalBatch& batch, const std::vector<std::size_t>& to_send,
                               const std::vector<JournalEntry>& entries) {
    BatchRequest request{{}, batch.preset_uuid, batch.algorithms, batch.output, {}};
    for (std::size_t place : to_send) {
        // Skips the file and its production together, so the two lists of the request stay
        // parallel.
        if (place >= batch.files.size()) continue;
        request.files.push_back(batch.files[place]);
        // Only an entry still in the `created` state is reused; an empty string makes the pipeline
        // create a new production.
        const auto unsent = std::find_if(entries.begin(), entries.end(), [place](const JournalEntry& entry) {
            return entry.batch_file == place && entry.state == JournalState::created;
        });
        request.productions.push_back(unsent == entries.end() ? std::string() : unsent->uuid);
    }
    return request;
}

BatchResult whole_batch_result(const JournalBatch& before, const std::vector<std::size_t>& sent,
                               const BatchResult& run) {
    BatchResult whole;
    whole.cancelled = run.cancelled;
    for (std::size_t place = 0; place < before.files.size(); ++place) {
        const std::string name = before.files[place].filename().string();
        const auto position = std::find(sent.begin(), sent.end(), place);
        // An index in `run` counts positions in `sent`: with `sent` holding 2 and 5, index 1 means
        // place 5. A file sent again but left without an outcome gets no entry, and its earlier
        // result is not consulted.
        if (position != sent.end()) {
            const auto index = std::size_t(position - sent.begin());
            for (const BatchSuccess& success : run.successes) {
                if (success.index == index) whole.successes.push_back({name, success.production, place});
            }
            for (const BatchFailure& failure : run.failures) {
                if (failure.index == index) whole.failures.push_back({name, failure.error, place});
            }
        } else if (before.done(place)) {
            const JournalFileResult& earlier = *before.results[place];
            if (earlier.failed) {
                whole.failures.push_back({name, earlier.error, place});
            } else {
                // The rebuilt record has just these two members, so code reading it can't count on
                // a uuid or title.
                whole.successes.push_back(
                    {name,
                     {{"_local_downloads", earlier.saved}, {"_download_failures", earlier.download_failures}},
                     place});
            }
        }
    }
    return whole;
}

}  // namespace tarnwick
