#include "runs/batch_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "runs/batch_progress.h"
#include "runs/client_cancel_scope.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

// What became of one file; `none` for a file not reached or cut short.
struct FileOutcome {
    enum class Kind { none, completed, failed };
    Kind kind = Kind::none;
    ProductionRecord production;
    std::string error;
};

// A started production in the status loop's care.
struct WatchedProduction {
    std::size_t index = 0;
    std::string uuid;
    // The first status, when the start returned one.
    std::optional<ProductionRecord> record;
    OutageClock outage;
};

using Clock = std::chrono::steady_clock;

// The statuses of one round by production, from the service's list.
using ListedStatuses = std::map<std::string, ProductionRecord>;

void say_nothing(const std::string&) {}

// True when a status from the list says the production has ended: done, or
// failed (its own record then says why).
bool has_ended(const ProductionRecord& record) {
    try {
        return production_done(record);
    } catch (const AuphonicError&) {
        return true;
    }
}

JournalFileResult file_result(const ProductionRecord& record) {
    return {false, "", text_entries(record, "_local_downloads"), text_entries(record, "_download_failures")};
}

// The two threads of one run and what they share. The calling thread
// uploads; the status thread polls, downloads and, after a cancel, stops.
class BatchPipeline {
public:
    BatchPipeline(AuphonicClient& uploads, AuphonicClient& statuses, const BatchRequest& request,
                  const CancelFlag& cancel, PacedAnnouncer& announcer,
                  const std::filesystem::path& output_folder, const BatchOptions& options)
        : uploads_(uploads),
          statuses_(statuses),
          request_(request),
          cancel_(cancel),
          announcer_(announcer),
          output_folder_(output_folder),
          options_(options),
          outcomes_(request.files.size()),
          uuids_(request.files.size()) {
        state_.count = request.files.size();
    }

    BatchResult run() {
        std::exception_ptr status_error;
        std::thread status_thread([this, &status_error] {
            try {
                watch_all();
            } catch (...) {
                status_error = std::current_exception();
                std::lock_guard lock(mutex_);
                status_thread_gone_ = true;
                changed_.notify_all();
            }
        });
        // The status thread ends once the uploads are over, also when they throw.
        struct UploadsOver {
            BatchPipeline& pipeline;
            std::thread& thread;
            ~UploadsOver() {
                pipeline.end_uploads();
                thread.join();
            }
        };
        {
            UploadsOver over{*this, status_thread};
            upload_all();
        }
        if (status_error) std::rethrow_exception(status_error);

        BatchResult result;
        for (std::size_t index = 0; index < outcomes_.size(); ++index) {
            FileOutcome& outcome = outcomes_[index];
            if (outcome.kind == FileOutcome::Kind::completed) {
                result.successes.push_back({name_of(index), std::move(outcome.production), index});
            } else if (outcome.kind == FileOutcome::Kind::failed) {
                result.failures.push_back({name_of(index), outcome.error, index});
            }
        }
        result.cancelled = cancel_.is_set();
        result.most_waiting = most_waiting_;
        return result;
    }

private:
    std::string name_of(std::size_t index) const { return request_.files[index].filename().string(); }

    // Shows the state line; called with the lock held, so that the lines
    // of the two threads keep their order.
    void show_state() {
        if (options_.show_state) options_.show_state(batch_state_line(state_));
    }

    void record_failure(std::size_t index, const std::exception& error) {
        std::string uuid;
        {
            std::lock_guard lock(mutex_);
            outcomes_[index].kind = FileOutcome::Kind::failed;
            outcomes_[index].error = error.what();
            uuid = uuids_[index];
        }
        // Unreachable for too long, it goes on at the service: kept for a later check.
        if (options_.journal && !dynamic_cast<const ServiceUnavailable*>(&error)) {
            const JournalFileResult result{true, error.what(), {}, {}};
            if (uuid.empty()) {
                options_.journal->finish_batch_file(batch_file_of(index), result);
            } else {
                options_.journal->settle(uuid, result);
            }
        }
        announcer_.say(batch_failed_message(name_of(index), error.what()));
    }

    std::size_t batch_file_of(std::size_t index) const {
        return index < options_.batch_files.size() ? options_.batch_files[index] : index;
    }

    // A production cut short by a cancel: the run is done with it, and its
    // file is not done.
    void forget_production(std::size_t index) {
        if (!options_.journal) return;
        std::string uuid;
        {
            std::lock_guard lock(mutex_);
            uuid = uuids_[index];
        }
        if (!uuid.empty()) options_.journal->forget(uuid);
    }

    // The calling thread.

    void upload_all() {
        for (std::size_t index = 0; index < request_.files.size(); ++index) {
            if (cancel_.is_set() || !wait_for_room(index)) break;
            upload_one(index);
        }
    }

    void end_uploads() {
        std::lock_guard lock(mutex_);
        uploads_over_ = true;
        state_.next = 0;
        show_state();
        changed_.notify_all();
    }

    // Waits while the limit of productions at the service is reached; false
    // when the run is to end instead.
    bool wait_for_room(std::size_t index) {
        std::unique_lock lock(mutex_);
        state_.next = index + 1;
        state_.next_name = name_of(index);
        state_.waiting = !has_room();
        if (state_.waiting) {
            show_state();
            // The cancel flag has no hold on this wait, and the limit grows
            // while the oldest production waits: a step looks at both.
            while (!has_room() && !status_thread_gone_ && !cancel_.is_set())
                changed_.wait_for(lock, options_.wait_step);
            if (status_thread_gone_ || cancel_.is_set()) return false;
            state_.waiting = false;
        }
        show_state();
        return true;
    }

    // Whether the next upload may begin; called with the lock held.
    bool has_room() {
        const Clock::time_point now = Clock::now();
        WaitingLimit::Duration oldest = WaitingLimit::Duration::zero();
        for (const auto& [index, started] : started_at_) oldest = std::max(oldest, now - started);
        const std::size_t limit = limit_.limit(oldest);
        if (limit != last_limit_ && options_.limit_changed) options_.limit_changed(limit);
        last_limit_ = limit;
        return state_.processing < limit;
    }

    void upload_one(std::size_t index) {
        const std::filesystem::path& file = request_.files[index];
        const Clock::time_point began = Clock::now();
        const std::string file_name = name_of(index);
        announcer_.say(batch_file_message(index + 1, request_.files.size(), file_name));
        const std::string title = file.stem().string();
        CreateProduction create = [this, &title, index] {
            // A production that never got its recording gets it now; no second one is made.
            const std::string unsent = index < request_.productions.size() ? request_.productions[index] : "";
            ProductionRecord record = unsent.empty()
                                          ? uploads_.create_single(title, request_.preset_uuid,
                                                                   request_.algorithms, request_.output)
                                          : uploads_.production(unsent);
            const std::string uuid = text_member(record, "uuid");
            {
                std::lock_guard lock(mutex_);
                uuids_[index] = uuid;
            }
            if (options_.journal && !uuid.empty())
                options_.journal->record(
                    {uuid, title, "Batch", output_folder_, JournalState::created, batch_file_of(index)});
            return record;
        };
        UploadRecordings upload = [this, &file](const std::string& uuid, const ProgressCallback& progress) {
            uploads_.upload_single(uuid, file, progress);
            if (options_.journal) options_.journal->advance(uuid, JournalState::uploaded);
        };
        std::optional<StartedProduction> started;
        try {
            // Empty when a cancel cut it short before the start.
            started = create_and_start(uploads_, create, upload, cancel_, announcer_.callback(), say_nothing);
        } catch (const OperationCancelled&) {
            // A transfer that the cancel request ended: the file was cut short.
            forget_production(index);
        } catch (const std::exception& error) {
            record_failure(index, error);
        }
        if (!started && cancel_.is_set()) forget_production(index);
        if (started && options_.journal) options_.journal->advance(started->uuid, JournalState::started);
        // Said before the status thread can see it, so before its end.
        if (started) announcer_.say(batch_processing_message(file_name));
        std::lock_guard lock(mutex_);
        state_.next = 0;
        if (started) {
            handed_over_.push_back(
                {index, started->uuid, std::move(started->record), OutageClock(options_.outage_tolerance)});
            const Clock::time_point now = Clock::now();
            limit_.upload_took(now - began);
            started_at_[index] = now;
            ++state_.processing;
            most_waiting_ = std::max(most_waiting_, state_.processing);
            changed_.notify_all();
        }
        show_state();
    }

    // The status thread.

    void watch_all() {
        // A cancel ends a download's retry wait, not a download under way.
        RetryCancelScope retry_cancel(statuses_, cancel_);
        std::vector<WatchedProduction> watched;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                take_handed_over(watched);
                if (watched.empty() && !cancel_.is_set()) {
                    if (uploads_over_) return;
                    changed_.wait_for(lock, options_.wait_step,
                                      [this] { return !handed_over_.empty() || uploads_over_; });
                    continue;
                }
            }
            if (cancel_.is_set()) return stop_all(watched);
            poll_round(watched);
            if (!watched.empty()) wait_between_polls(cancel_, options_.wait_step);
        }
    }

    // One round over every production: their statuses in one request, then
    // each one's end. A running download ends before a cancel is looked at.
    void poll_round(std::vector<WatchedProduction>& watched) {
        std::optional<ListedStatuses> listed;
        const bool all_known =
            std::all_of(watched.begin(), watched.end(),
                        [](const WatchedProduction& production) { return production.record; });
        if (!all_known) {
            try {
                listed = list_statuses();
                outage_announced_ = false;
            } catch (const ServiceUnavailable&) {
                // A failed read of each production's status: their outages
                // are counted as if each had been read.
                bool too_long = false;
                for (WatchedProduction& production : watched) {
                    if (!production.record)
                        too_long |= production.outage.failed() == OutageClock::Verdict::too_long;
                }
                if (!too_long) {
                    if (!outage_announced_) announcer_.say(UNREACHABLE_MESSAGE);
                    outage_announced_ = true;
                    return;
                }
                // Past the tolerance, each production's own read decides
                // whether it goes on or fails, with that read's error.
            } catch (const std::exception&) {
                // The list could not be read otherwise: each production's own
                // record is read this round.
            }
        }
        for (auto it = watched.begin(); it != watched.end() && !cancel_.is_set();) {
            it = poll(*it, listed) ? watched.erase(it) : std::next(it);
        }
    }

    ListedStatuses list_statuses() {
        ListedStatuses statuses;
        const nlohmann::json list = statuses_.productions(STATUS_LIST_LENGTH, 0);
        if (!list.is_array()) return statuses;
        for (const auto& record : list) {
            const std::string uuid = text_member(record, "uuid");
            if (!uuid.empty()) statuses.emplace(uuid, record);
        }
        return statuses;
    }

    // A production has left the service's care (done, failed or stopped);
    // called with the lock held.
    void count_out(std::size_t index, bool done) {
        if (const auto started = started_at_.find(index); started != started_at_.end()) {
            if (done) limit_.processing_took(Clock::now() - started->second);
            started_at_.erase(started);
        }
        --state_.processing;
        show_state();
        changed_.notify_all();
    }

    void left_service(std::size_t index, bool done) {
        std::lock_guard lock(mutex_);
        count_out(index, done);
    }

    void take_handed_over(std::vector<WatchedProduction>& watched) {
        for (auto& production : handed_over_) watched.push_back(std::move(production));
        handed_over_.clear();
    }

    // The status of `production` from this round's list, its own record when
    // the list shows it ended or does not show it, and its download when it is
    // done; true when the production has ended (completed or failed).
    bool poll(WatchedProduction& production, const std::optional<ListedStatuses>& listed) {
        bool processing = true;
        try {
            if (!production.record && listed) {
                const auto found = listed->find(production.uuid);
                if (found != listed->end()) production.outage.succeeded();
                if (found != listed->end() && !has_ended(found->second)) return false;
            }
            if (!production.record) {
                try {
                    production.record = statuses_.production(production.uuid);
                    production.outage.succeeded();
                    outage_announced_ = false;
                } catch (const ServiceUnavailable&) {
                    const OutageClock::Verdict verdict = production.outage.failed();
                    if (verdict == OutageClock::Verdict::too_long) throw;
                    if (!outage_announced_) announcer_.say(UNREACHABLE_MESSAGE);
                    outage_announced_ = true;
                    return false;
                }
            }
            ProductionRecord record = std::move(*production.record);
            production.record.reset();
            if (!production_done(record)) return false;

            const std::string file_name = name_of(production.index);
            {
                std::lock_guard lock(mutex_);
                processing = false;
                state_.downloading = file_name;
                count_out(production.index, true);
            }
            // No cancel flag: a download that has begun is finished. One that
            // a cancel ended in its retry wait leaves no file, and neither do
            // the production's later ones: the journal keeps the production
            // (its outputs are not all saved) for the check of unfinished ones.
            record = download_completed_outputs(statuses_, std::move(record), output_folder_, say_nothing,
                                                nullptr, announcer_.callback());
            const std::size_t saved = record["_local_downloads"].size();
            const bool left_for_check = options_.journal && downloads_stopped(record);
            // The report says where the rest comes from, as the spoken line does.
            if (left_for_check)
                for (nlohmann::json& failure : record["_download_failures"])
                    if (failure == DOWNLOADS_STOPPED_MESSAGE) failure = batch_download_stopped_note();
            // Outputs that could not be saved keep it for a later download.
            if (options_.journal && all_outputs_saved(record))
                options_.journal->settle(production.uuid, file_result(record));
            {
                std::lock_guard lock(mutex_);
                outcomes_[production.index].kind = FileOutcome::Kind::completed;
                outcomes_[production.index].production = std::move(record);
                state_.downloading.clear();
                show_state();
            }
            announcer_.say(left_for_check ? batch_download_stopped_message(file_name, saved)
                                          : batch_finished_message(file_name, saved));
        } catch (const std::exception& error) {
            if (processing) left_service(production.index, false);
            record_failure(production.index, error);
        }
        return true;
    }

    // After a cancel: once the uploads are over, a stop request for every
    // production still processing.
    void stop_all(std::vector<WatchedProduction>& watched) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return uploads_over_; });
            take_handed_over(watched);
            state_.stopping = true;
            show_state();
        }
        for (const WatchedProduction& production : watched) {
            try {
                if (options_.stop_on_cancel) statuses_.stop(production.uuid);
                if (options_.journal && options_.stop_on_cancel) options_.journal->forget(production.uuid);
            } catch (const std::exception& error) {
                record_failure(production.index, error);
            }
            left_service(production.index, false);
        }
    }

    AuphonicClient& uploads_;
    AuphonicClient& statuses_;
    const BatchRequest& request_;
    const CancelFlag& cancel_;
    PacedAnnouncer& announcer_;
    const std::filesystem::path& output_folder_;
    const BatchOptions& options_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileOutcome> outcomes_;
    // The production created for each file, once there is one.
    std::vector<std::string> uuids_;
    BatchState state_;
    // Started by the calling thread, not yet taken by the status thread.
    std::vector<WatchedProduction> handed_over_;
    bool uploads_over_ = false;
    bool status_thread_gone_ = false;
    // The limit of productions at the service, what it learns from, and the
    // start of each production still there, by file.
    WaitingLimit limit_;
    std::map<std::size_t, Clock::time_point> started_at_;
    std::size_t most_waiting_ = 0;
    // The limit that `options_.limit_changed` heard last; none at first.
    std::size_t last_limit_ = 0;
    // Status thread only: UNREACHABLE_MESSAGE was said for the current outage.
    bool outage_announced_ = false;
};

}  // namespace

BatchResult run_batch(AuphonicClient& uploads, AuphonicClient& statuses, const BatchRequest& request,
                      const CancelFlag& cancel, const ProgressCallback& update,
                      const std::filesystem::path& output_folder, const BatchOptions& options) {
    PacedAnnouncer announcer(update, options.announcement_gap);
    BatchResult result =
        BatchPipeline(uploads, statuses, request, cancel, announcer, output_folder, options).run();
    // The user stopped it: nothing is left to continue.
    if (result.cancelled && options.journal && options.stop_on_cancel) options.journal->end_batch();
    announcer.finish();
    return result;
}

}  // namespace tarnwick
