/*
 * Keeps the list of unfinished productions and the current batch in a JSON file, so that a later
 * start can take them up again. The constructor reads the file once; after that each change is
 * made in memory under the mutex and written out by save_locked, which first merges what another
 * program has put in the file. The helpers at the top turn entries and batches into JSON and back,
 * and refuse or skip what they cannot use. An entry may hold its file's place in the batch, which
 * is why the order of the batch's files must not change while it runs.
 */
#include "runs/journal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/utf8_path.h"
#include "platform/file_replace.h"
#include "service/record_text.h"
#include "settings/data_locations.h"

namespace tarnwick {

namespace {

using nlohmann::json;

constexpr int JOURNAL_VERSION = 1;

// These words are the file format. Renaming one makes state_named fail on journals already
// written, and entry_from then drops their entries.
const char* state_name(JournalState state) {
    switch (state) {
        case JournalState::created:
            return "created";
        case JournalState::uploaded:
            return "uploaded";
        case JournalState::started:
            return "started";
    }
    return "created";
}

// Goes through state_name so each word is spelled in one place; a new state must be added to this
// list too, or it is written but not read back.
std::optional<JournalState> state_named(const std::string& name) {
    for (JournalState state : {JournalState::created, JournalState::uploaded, JournalState::started}) {
        if (name == state_name(state)) return state;
    }
    return std::nullopt;
}

// u8string gives char8_t, which the JSON strings do not take, so the bytes are copied over as they
// are. path_from_utf8 is the way back.
std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

json entry_json(const JournalEntry& entry) {
    json value = {{"uuid", entry.uuid},
                  {"title", entry.title},
                  {"section", entry.section},
                  {"output_folder", utf8_text(entry.output_folder)},
                  {"state", state_name(entry.state)}};
    if (entry.batch_file) value["batch_file"] = *entry.batch_file;
    return value;
}

// An entry as written, or nothing for one that names no production.
std::optional<JournalEntry> entry_from(const json& item) {
    if (!item.is_object()) return std::nullopt;
    JournalEntry entry;
    entry.uuid = text_member(item, "uuid");
    const auto state = state_named(text_member(item, "state"));
    // An unknown state is refused as well as an empty identifier, because the state decides
    // whether the recording is sent again or the production is checked.
    if (entry.uuid.empty() || !state) return std::nullopt;
    entry.title = text_member(item, "title");
    entry.section = text_member(item, "section");
    entry.output_folder = path_from_utf8(text_member(item, "output_folder"));
    entry.state = *state;
    // A negative number or a text here is passed over; the entry stays, without a place in the
    // batch.
    if (const auto found = item.find("batch_file"); found != item.end() && found->is_number_unsigned())
        entry.batch_file = found->get<std::size_t>();
    return entry;
}

// Starts from an explicit array so that no texts are written as [] and not as null.
json texts_json(const std::vector<std::string>& texts) {
    json list = json::array();
    for (const std::string& text : texts) list.push_back(text);
    return list;
}

std::vector<std::string> texts_from(const json& file, const char* key) {
    std::vector<std::string> texts;
    const auto found = file.find(key);
    if (found == file.end() || !found->is_array()) return texts;
    for (const json& item : *found) {
        if (item.is_string()) texts.push_back(item.get<std::string>());
    }
    return texts;
}

// A file not done has only its path and "done": false. A failed one adds "error", any other the
// two lists; on reading, the presence of an "error" text alone marks the failure.
json file_json(const std::filesystem::path& path, const std::optional<JournalFileResult>& result) {
    json file = {{"path", utf8_text(path)}, {"done", result.has_value()}};
    if (!result) return file;
    if (result->failed) {
        file["error"] = result->error;
    } else {
        file["saved"] = texts_json(result->saved);
        file["download_failures"] = texts_json(result->download_failures);
    }
    return file;
}

std::optional<JournalFileResult> file_result_from(const json& file) {
    const auto done = file.find("done");
    if (done == file.end() || !done->is_boolean() || !done->get<bool>()) return std::nullopt;
    JournalFileResult result;
    if (const auto error = file.find("error"); error != file.end() && error->is_string()) {
        result.failed = true;
        result.error = error->get<std::string>();
    }
    result.saved = texts_from(file, "saved");
    result.download_failures = texts_from(file, "download_failures");
    return result;
}

json batch_json(const JournalBatch& batch) {
    json files = json::array();
    // A result list shorter than the file list counts the files past its end as not done.
    for (std::size_t i = 0; i < batch.files.size(); ++i)
        files.push_back(
            file_json(batch.files[i], i < batch.results.size() ? batch.results[i] : std::nullopt));
    json value = {{"files", files},
                  {"preset", batch.preset_uuid},
                  {"algorithms", batch.algorithms},
                  {"output_folder", utf8_text(batch.output_folder)}};
    // Null stands for no output settings; batch_from takes only an object, so it reads back as
    // none.
    value["output"] = batch.output ? *batch.output : json();
    return value;
}

std::optional<JournalBatch> batch_from(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto files = value.find("files");
    if (files == value.end() || !files->is_array() || files->empty()) return std::nullopt;
    JournalBatch batch;
    for (const json& file : *files) {
        const std::string path = file.is_object() ? text_member(file, "path") : std::string();
        // One file without a path rejects the whole batch: leaving it out would move the later
        // files up and make the entries' batch_file point at the wrong ones.
        if (path.empty()) return std::nullopt;
        batch.files.push_back(path_from_utf8(path));
        batch.results.push_back(file_result_from(file));
    }
    batch.preset_uuid = text_member(value, "preset");
    if (const auto found = value.find("algorithms"); found != value.end() && found->is_object())
        batch.algorithms = *found;
    if (const auto found = value.find("output"); found != value.end() && found->is_object())
        batch.output = *found;
    batch.output_folder = path_from_utf8(text_member(value, "output_folder"));
    return batch;
}

}  // namespace

std::vector<std::filesystem::path> JournalBatch::remaining() const {
    std::vector<std::filesystem::path> left;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!done(i)) left.push_back(files[i]);
    }
    return left;
}

Journal::Journal(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the rename below, which Windows may refuse while the file is open.
    in.close();
    // With exceptions off, broken text gives a discarded value, which is not an object and takes
    // the branch below.
    const json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) {
        // Never thrown away: a damaged journal may still name productions
        // someone wants to find by hand.
        std::error_code ignored;
        std::filesystem::rename(file_, std::filesystem::path(file_) += ".damaged", ignored);
        return;
    }
    if (const auto found = value.find("productions"); found != value.end() && found->is_array()) {
        for (const json& item : *found) {
            if (auto entry = entry_from(item)) entries_.push_back(std::move(*entry));
        }
    }
    // Holds the identifiers this object has ever had, and forget and settle leave them in.
    // save_locked can so tell a production finished here from one the other program added.
    for (const JournalEntry& entry : entries_) held_.insert(entry.uuid);
    if (const auto found = value.find("batch"); found != value.end()) batch_ = batch_from(*found);
}

std::vector<JournalEntry> Journal::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::optional<JournalBatch> Journal::batch() const {
    std::lock_guard lock(mutex_);
    return batch_;
}

void Journal::record(const JournalEntry& entry) {
    std::lock_guard lock(mutex_);
    bool replaced = false;
    for (JournalEntry& existing : entries_) {
        if (existing.uuid == entry.uuid) {
            existing = entry;
            replaced = true;
        }
    }
    if (!replaced) entries_.push_back(entry);
    held_.insert(entry.uuid);
    // Marks the entry as made here, so save_locked keeps it even when the file does not list it
    // yet.
    own_.insert(entry.uuid);
    save_locked();
}

void Journal::advance(const std::string& uuid, JournalState state) {
    std::lock_guard lock(mutex_);
    for (JournalEntry& entry : entries_) {
        if (entry.uuid != uuid) continue;
        entry.state = state;
        save_locked();
        return;
    }
}

void Journal::forget(const std::string& uuid) {
    std::lock_guard lock(mutex_);
    const auto before = entries_.size();
    std::erase_if(entries_, [&uuid](const JournalEntry& entry) { return entry.uuid == uuid; });
    if (entries_.size() != before) save_locked();
}

void Journal::settle(const std::string& uuid, const JournalFileResult& result) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&uuid](const JournalEntry& entry) { return entry.uuid == uuid; });
    // An identifier not in the journal changes nothing: its result is dropped and no file is
    // written.
    if (found == entries_.end()) return;
    // Copied out first, since erase makes `found` invalid.
    const std::optional<std::size_t> batch_file = found->batch_file;
    entries_.erase(found);
    // One save for both changes: a kill between them would lose the result.
    if (batch_file) {
        finish_batch_file_locked(*batch_file, result);
    } else {
        save_locked();
    }
}

void Journal::begin_batch(const JournalBatch& batch) {
    std::lock_guard lock(mutex_);
    // The old places refer to the previous batch's list. The productions themselves stay in the
    // journal, to be checked on their own.
    for (JournalEntry& entry : entries_) entry.batch_file.reset();
    batch_ = batch;
    // Gives each file a result slot; results the caller passed in are kept, and new slots are
    // empty, meaning not done.
    batch_->results.resize(batch_->files.size());
    batch_changed_ = true;
    save_locked();
}

void Journal::finish_batch_file(std::size_t index, const JournalFileResult& result) {
    std::lock_guard lock(mutex_);
    finish_batch_file_locked(index, result);
}

void Journal::finish_batch_file_locked(std::size_t index, const JournalFileResult& result) {
    // A place outside the batch, or no batch at all, still reaches the save below, which settle
    // needs for the entry it has just removed.
    if (batch_ && index < batch_->results.size()) {
        batch_changed_ = true;
        batch_->results[index] = result;
        // The last file's result ends the batch, so the file is then saved without one.
        if (batch_->remaining().empty()) batch_.reset();
    }
    save_locked();
}

void Journal::end_batch() {
    std::lock_guard lock(mutex_);
    if (!batch_) return;
    for (JournalEntry& entry : entries_) entry.batch_file.reset();
    batch_changed_ = true;
    batch_.reset();
    save_locked();
}

// Files neither done nor already at the service. With file 0 done, file 1 started and file 2 only
// created, the answer is {2}: a created production has no recording yet, so its file must be sent.
std::vector<std::size_t> Journal::batch_files_to_send() const {
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> files;
    if (!batch_) return files;
    for (std::size_t index = 0; index < batch_->files.size(); ++index) {
        const bool in_flight =
            std::any_of(entries_.begin(), entries_.end(), [index](const JournalEntry& entry) {
                return entry.batch_file == index && entry.state != JournalState::created;
            });
        if (!batch_->done(index) && !in_flight) files.push_back(index);
    }
    return files;
}

// The counterpart of batch_files_to_send: a created entry whose batch file is still to be done is
// left out, as the continued batch sends its recording. In the example there, file 1's entry is
// returned and file 2's is not.
std::vector<JournalEntry> Journal::entries_to_check() const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEntry> entries;
    for (const JournalEntry& entry : entries_) {
        const bool left_to_batch = batch_ && entry.state == JournalState::created && entry.batch_file &&
                                   *entry.batch_file < batch_->files.size() &&
                                   !batch_->done(*entry.batch_file);
        if (!left_to_batch) entries.push_back(entry);
    }
    return entries;
}

// Saving does not throw for a failed write, so this is where a caller learns of it; empty after a
// save that worked.
std::string Journal::last_save_error() const {
    std::lock_guard lock(mutex_);
    return save_error_;
}

// The caller must hold the mutex. Say the file lists A, B and C, and this object read A and B and
// has finished A: B is written from memory, C is copied from the file, and A is left out because
// held_ still knows it.
void Journal::save_locked() {
    // The window program and tarnwick-cli may both hold the journal: what the
    // other added since this one read the file is kept, and so is its batch
    // while this one has not changed the batch it read.
    json on_disk;
    if (std::ifstream in{file_, std::ios::binary}) on_disk = json::parse(in, nullptr, false);
    json productions = json::array();
    // A missing or unreadable file skips the merge, so the entries and batch in memory are written
    // as they stand.
    if (on_disk.is_object()) {
        std::set<std::string> listed;
        if (const auto found = on_disk.find("productions"); found != on_disk.end() && found->is_array()) {
            for (const json& item : *found) {
                const auto entry = entry_from(item);
                if (!entry) continue;
                listed.insert(entry->uuid);
                // Copied as raw JSON and not taken into entries_ or held_, so once the other
                // program removes it from the file, the next save here does not bring it back.
                if (!held_.contains(entry->uuid)) productions.push_back(item);
            }
        }
        // One this object only read that the other has finished with.
        std::erase_if(entries_, [&](const JournalEntry& entry) {
            return !own_.contains(entry.uuid) && !listed.contains(entry.uuid);
        });
        // Until this object changes the batch, the file's version wins, and a file without one
        // clears the batch here too.
        if (!batch_changed_) {
            const auto found = on_disk.find("batch");
            batch_ = found != on_disk.end() ? batch_from(*found) : std::nullopt;
        }
    }
    json written = json::array();
    for (const JournalEntry& entry : entries_) written.push_back(entry_json(entry));
    for (json& item : productions) written.push_back(std::move(item));
    json value = {{"version", JOURNAL_VERSION}, {"productions", written}};
    if (batch_) value["batch"] = batch_json(*batch_);
    // A failure leaves the lists in memory as they are, so the next change tries to write them
    // again.
    try {
        create_private_folders(file_.parent_path());
        replace_file_content(file_, value.dump(2) + "\n");
        save_error_.clear();
    } catch (const std::exception& error) {
        save_error_ = error.what();
    }
}

std::filesystem::path journal_file() {
    return data_locations().data_folder / "journal.json";
}

}  // namespace tarnwick
