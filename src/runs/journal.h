#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "service/service_types.h"

// The record of work Tarnwick started at the service and has not finished
// with, kept in the data folder so that a closed program, a power failure or a
// sleeping computer loses nothing: on the next start the productions can be
// checked and their outputs downloaded, and an interrupted batch continued.
// Window-free. Holds no key and nothing of a recording but its path.
namespace tarnwick {

// How far a production got before the program stopped following it.
enum class JournalState { created, uploaded, started };

struct JournalEntry {
    std::string uuid;
    std::string title;
    // "Singletrack", "Batch", "Multitrack" or "Audition".
    std::string section;
    std::filesystem::path output_folder;
    JournalState state = JournalState::created;
    // The file of the journal's batch this production is for, if any.
    std::optional<std::size_t> batch_file;

    bool operator==(const JournalEntry&) const = default;
};

// What became of one file of a batch, kept so that the report of a continued
// batch covers the files of its earlier runs too.
struct JournalFileResult {
    bool failed = false;
    // Why it failed.
    std::string error;
    // When it completed: the outputs saved, and the downloads that failed.
    std::vector<std::string> saved;
    std::vector<std::string> download_failures;

    bool operator==(const JournalFileResult&) const = default;
};

// A batch still going on: what it sends (the snapshot taken when it began)
// and what became of each file that is done (completed, or failed and
// reported).
struct JournalBatch {
    std::vector<std::filesystem::path> files;
    // One per file once it is done.
    std::vector<std::optional<JournalFileResult>> results;
    std::string preset_uuid;
    AlgorithmSettings algorithms = nlohmann::json::object();
    OutputSpec output;
    std::filesystem::path output_folder;

    bool done(std::size_t index) const { return index < results.size() && results[index].has_value(); }
    // The files not done, in list order.
    std::vector<std::filesystem::path> remaining() const;
    bool operator==(const JournalBatch&) const = default;
};

// The journal file: every change is saved at once by atomic replace (mode
// 0600), so after a kill at any moment the file is the old or the new whole.
// A failed save leaves the entries in memory and is reported through
// last_save_error(); the run that made the change goes on. Thread-safe: a
// batch's upload and download threads both write to it.
class Journal {
public:
    // Reads `file`; a missing, unreadable or damaged file is an empty journal
    // (a damaged one is kept aside as "{file}.damaged" so nothing is lost).
    explicit Journal(std::filesystem::path file);

    std::vector<JournalEntry> entries() const;
    std::optional<JournalBatch> batch() const;

    // Adds the entry, or replaces the one with its uuid.
    void record(const JournalEntry& entry);
    // The entry `uuid` reached `state`; nothing when there is none.
    void advance(const std::string& uuid, JournalState state);
    // The production `uuid` is finished with: downloaded, or failed and reported.
    void forget(const std::string& uuid);

    // The production `uuid` is finished with, and, when it was a file of the
    // batch, that file is done with `result`.
    void settle(const std::string& uuid, const JournalFileResult& result);

    // A new batch replaces any earlier one; productions of the earlier one
    // still in the journal stay, as productions of no batch.
    void begin_batch(const JournalBatch& batch);
    // File `index` of the batch is done; the batch leaves the journal when
    // every file is.
    void finish_batch_file(std::size_t index, const JournalFileResult& result);
    void end_batch();
    // The files of the batch that a continued run sends, in list order: those
    // not done and either without a production in the journal or with one
    // that never got its recording (created, not uploaded), which the run
    // sends the recording to again. Productions further on are fetched by the
    // check of unfinished productions.
    std::vector<std::size_t> batch_files_to_send() const;

    // The entries the check of unfinished productions looks at: all but the
    // productions that a continued batch sends their recording to.
    std::vector<JournalEntry> entries_to_check() const;

    // The sentence of the last save that failed, or "" when the last one worked.
    std::string last_save_error() const;

private:
    void save_locked();
    void finish_batch_file_locked(std::size_t index, const JournalFileResult& result);

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
    std::optional<JournalBatch> batch_;
    // Every production this object has held: entries of the file that are
    // not among them were written by another program meanwhile.
    std::set<std::string> held_;
    // The productions this object recorded itself.
    std::set<std::string> own_;
    bool batch_changed_ = false;
    std::string save_error_;
};

// The journal of this user's data folder.
std::filesystem::path journal_file();

}  // namespace tarnwick
