/*
 * Works through the journal's unfinished productions in rounds. Each round takes one look at every
 * pending entry, and the look decides whether the entry is over, was never started, or is still
 * processing and goes on to the next round after a wait. Outcomes gather in one RecoveryResult,
 * while the journal is settled entry by entry, so an early end loses nothing already reported.
 * Unstarted entries are only collected here; discard_unstarted takes them out of the journal
 * later, and recovery_summary puts the result into words.
 */
#include "runs/recovery.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "base/counted_text.h"
#include "base/text_trim.h"
#include "base/utf8_path.h"
#include "service/record_text.h"
#include "settings/preferences.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// Incomplete (9) or not started yet (10): processing was never asked for.
// A production whose recordings never arrived (`created`: the program never
// asked for its start) may also be left waiting for its upload (0), which
// would otherwise be polled as processing for ever.
bool never_started(const ProductionRecord& record, const JournalEntry& entry) {
    const bool unsent = entry.state == JournalState::created;
    const auto status = record.is_object() ? record.find("status") : record.end();
    // A numeric status decides alone; the text below is read only when the number is missing or of
    // another type. With status 10 the answer is true whatever `status_string` says.
    if (status != record.end() && status->is_number()) {
        const int code = status->get<int>();
        return code == 9 || code == 10 || (unsent && code == 0);
    }
    const std::string text = ascii_lowercase(trimmed(text_member(record, "status_string")));
    return text == "incomplete" || text == "production not started yet" || (unsent && text == "file upload");
}

// A missing key, a value that is no array and a record that is no object all count as 0, so a
// record without `_download_failures` reads as fully saved.
std::size_t count_of(const ProductionRecord& record, const char* key) {
    const auto found = record.is_object() ? record.find(key) : record.end();
    return found != record.end() && found->is_array() ? found->size() : 0;
}

std::string title_of(const JournalEntry& entry) {
    return entry.title.empty() ? entry.uuid : entry.title;
}

// The outputs that an earlier, interrupted download already saved whole (the
// service's name, its announced size) are left out of `record` and returned:
// fetching them again would only add numbered copies beside them.
json outputs_already_saved(ProductionRecord& record, const std::filesystem::path& folder) {
    json present = json::array();
    const auto files = record.is_object() ? record.find("output_files") : record.end();
    // Without a usable list the record stays untouched and nothing counts as present.
    if (files == record.end() || !files->is_array()) return present;
    json still_missing = json::array();
    for (const json& file : *files) {
        const auto size = file.is_object() ? file.find("size") : file.end();
        const std::string name = text_member(file, "filename");
        const std::filesystem::path path = folder / path_from_utf8(safe_file_name(name));
        std::error_code error;
        // The order of the tests matters: `size` may be read only after the check against end(),
        // and `error` is looked at after both file calls have set it. An announced size of 0 or
        // none never counts as whole. With 1000 bytes announced and 600 on disk, the file stays in
        // the list and is fetched again.
        const bool whole = !name.empty() && size != file.end() && size->is_number_unsigned() &&
                           size->get<std::uintmax_t>() > 0 && std::filesystem::is_regular_file(path, error) &&
                           std::filesystem::file_size(path, error) == size->get<std::uintmax_t>() && !error;
        // A file without a download address stays in the record even when it lies in the folder,
        // so it is not counted as saved.
        if (whole && !text_member(file, "download_url").empty()) {
            present.push_back(path.string());
        } else {
            still_missing.push_back(file);
        }
    }
    *files = std::move(still_missing);
    return present;
}

// What became of one production at this look.
enum class Look { ended, processing, unstarted };

}  // namespace

RecoveryResult check_unfinished(AuphonicClient& client, Journal& journal, const CancelFlag& cancel,
                                const ProgressCallback& update, std::chrono::milliseconds wait_step,
                                std::chrono::milliseconds outage_tolerance) {
    RecoveryResult result;
    // A batch file's production that never got its recording is the continued batch's to send.
    std::vector<JournalEntry> pending = journal.entries_to_check();
    update("Checking " + counted(pending.size(), "unfinished production", "unfinished productions") +
           " at Auphonic.");
    OutageClock outage(outage_tolerance);
    // Lives across the rounds, so a production that is polled many times is announced as
    // processing once.
    std::vector<std::string> heard_processing;

    // Settles the entry itself when its outcome is final. ServiceUnavailable passes through to the
    // round loop, which keeps the entry for another try.
    const auto look_at = [&](const JournalEntry& entry) -> Look {
        const std::string title = title_of(entry);
        ProductionRecord record;
        try {
            record = client.production(entry.uuid);
        } catch (const ServiceUnavailable&) {
            // This handler has to stand before the general one, which would settle the entry as
            // failed because of a passing outage.
            throw;
        } catch (const std::exception& error) {
            result.failures.push_back(title + ": " + error.what());
            journal.settle(entry.uuid, {true, error.what(), {}, {}});
            return Look::ended;
        }
        // Asked before production_done, which tells only done, failed or neither: an unstarted
        // production would come out as processing and be polled round after round.
        if (never_started(record, entry)) return Look::unstarted;
        try {
            if (!production_done(record)) {
                if (std::find(heard_processing.begin(), heard_processing.end(), entry.uuid) ==
                    heard_processing.end()) {
                    heard_processing.push_back(entry.uuid);
                    update(title + " is processing at Auphonic.");
                }
                return Look::processing;
            }
        } catch (const AuphonicError& error) {
            result.failures.push_back(title + ": " + error.what());
            update(title + " failed: " + error.what());
            journal.settle(entry.uuid, {true, error.what(), {}, {}});
            return Look::ended;
        }
        // The full list is copied before outputs_already_saved shortens it, and put back after the
        // download so that the record names every output again.
        const json outputs = record.is_object() ? record.value("output_files", json()) : json();
        const json present = outputs_already_saved(record, entry.output_folder);
        record = download_completed_outputs(client, std::move(record), entry.output_folder, update, &cancel);
        if (!present.empty()) {
            record["output_files"] = outputs;
            // The download lists only what it fetched itself. With three outputs, one of them
            // already on disk, it saves two; adding the third here makes the sentence say 3
            // outputs saved.
            for (const json& path : present) record["_local_downloads"].push_back(path);
        }
        const std::size_t saved = count_of(record, "_local_downloads");
        result.outputs_saved += saved;
        const std::string finished = title + " finished; " + counted(saved, "output", "outputs") + " saved.";
        // Only a production without failures is settled. For the others the next check finds the
        // whole files through outputs_already_saved and fetches what is left.
        if (count_of(record, "_download_failures") == 0) {
            result.finished.push_back(finished);
            update(finished);
            journal.settle(entry.uuid, {false, "", text_entries(record, "_local_downloads"), {}});
        } else {
            // Kept for a later check: what was saved stays, the rest can come then.
            for (const auto& failure : record["_download_failures"])
                result.failures.push_back(title + ": " + failure.get<std::string>());
            update(title + ": some outputs could not be saved. It stays listed for a later check.");
        }
        // Also reached after a partial save: the entry leaves the rounds of this check though the
        // journal keeps it, so a full disk is not tried again every few seconds.
        return Look::ended;
    };

    while (!pending.empty()) {
        std::vector<JournalEntry> next;
        std::optional<std::string> unreachable;
        for (const JournalEntry& entry : pending) {
            // After a cancel or while the service is unreachable the rest
            // waits; each is looked at once a round, one at a time.
            if (cancel.is_set() || unreachable) {
                next.push_back(entry);
                continue;
            }
            try {
                switch (look_at(entry)) {
                    case Look::processing:
                        next.push_back(entry);
                        break;
                    case Look::unstarted:
                        result.unstarted.push_back(entry);
                        break;
                    case Look::ended:
                        break;
                }
            } catch (const ServiceUnavailable& error) {
                unreachable = error.what();
                // The entry that met the outage is kept too, and `unreachable` sends the rest of
                // the round after it without further requests.
                next.push_back(entry);
            }
        }
        // The outage is judged once a round. Its first round tells the user, later ones within the
        // tolerance pass silently, and one beyond it ends the check with the entries still in the
        // journal.
        if (!unreachable) {
            outage.succeeded();
        } else if (const auto verdict = outage.failed(); verdict == OutageClock::Verdict::began) {
            update(UNREACHABLE_MESSAGE);
        } else if (verdict == OutageClock::Verdict::too_long) {
            result.failures.push_back("Auphonic could not be reached: " + *unreachable);
            result.left_for_later = next.size();
            return result;
        }
        pending = std::move(next);
        if (pending.empty()) break;
        // With the default step a round is followed by up to 10 waits of 1 second. A set flag ends
        // the check with `pending` counted as left over.
        if (cancel.is_set() || wait_between_polls(cancel, wait_step)) {
            result.cancelled = true;
            result.left_for_later = pending.size();
            return result;
        }
    }
    return result;
}

std::vector<std::string> discard_unstarted(AuphonicClient& client, Journal& journal,
                                           const std::vector<JournalEntry>& unstarted,
                                           bool delete_at_service) {
    std::vector<std::string> failures;
    for (const JournalEntry& entry : unstarted) {
        if (delete_at_service) {
            try {
                client.delete_production(entry.uuid);
            } catch (const std::exception& error) {
                failures.push_back(title_of(entry) + ": " + error.what());
                // Skips the forget below, so the entry stays listed and the deletion can be tried
                // again; the other entries are still handled.
                continue;
            }
        }
        journal.forget(entry.uuid);
    }
    return failures;
}

std::string unfinished_question(std::size_t count) {
    if (count == 1)
        return "1 production from an earlier session was not finished. Check it at Auphonic and download it "
               "if it is done?";
    return std::to_string(count) +
           " productions from an earlier session were not finished. Check them at Auphonic and download what "
           "is done?";
}

// The failed number counts sentences, not productions: one production with two unsaved outputs
// adds 2. The last two parts appear only when they are above zero.
std::string recovery_summary(const RecoveryResult& result) {
    std::string text = result.cancelled ? "Check of unfinished productions cancelled. "
                                        : "Check of unfinished productions finished. ";
    text += counted(result.finished.size(), "production", "productions") + " downloaded, " +
            counted(result.outputs_saved, "output", "outputs") + " saved, " +
            std::to_string(result.failures.size()) + " failed";
    if (!result.unstarted.empty()) text += ", " + std::to_string(result.unstarted.size()) + " never started";
    if (result.left_for_later > 0)
        text += ", " + std::to_string(result.left_for_later) + " left for a later check";
    return text + ".";
}

}  // namespace tarnwick
