#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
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

    bool operator==(const JournalEntry&) const = default;
};

// A batch still going on: what it sends (the snapshot taken when it began)
// and which of its files are done (completed or failed and reported).
struct JournalBatch {
    std::vector<std::filesystem::path> files;
    std::vector<bool> done;
    std::string preset_uuid;
    AlgorithmSettings algorithms = nlohmann::json::object();
    OutputSpec output;
    std::filesystem::path output_folder;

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

    void begin_batch(const JournalBatch& batch);
    // File `index` of the batch is done; the batch leaves the journal when
    // every file is.
    void mark_batch_file_done(std::size_t index);
    void end_batch();

    // The sentence of the last save that failed, or "" when the last one worked.
    std::string last_save_error() const;

private:
    void save_locked();

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
    std::optional<JournalBatch> batch_;
    std::string save_error_;
};

// The journal of this user's data folder.
std::filesystem::path journal_file();

}  // namespace tarnwick
