/*
 * Runs one production from creation to saved outputs. process_one has create_and_start create it,
 * upload the recordings and start it, then wait_until_done polls until the record is done, failed
 * or cancelled, and download_completed_outputs saves the files. A cancel before the downloads
 * travels up as an empty optional, and failures travel as exceptions. Failed downloads are instead
 * written into the record, where all_outputs_saved and downloads_stopped read them back.
 */
#include "runs/production_runner.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text_trim.h"
#include "runs/client_cancel_scope.h"
#include "service/record_text.h"
#include "settings/preferences.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// Either sign is enough: the number 3 in status, or the text "done" in any letter case. A status
// that is the text "3" does not count.
bool is_done(const ProductionRecord& record, const std::string& status_text) {
    auto found = record.find("status");
    const bool status_three = found != record.end() && found->is_number() && found->get<double>() == 3;
    return status_three || ascii_lowercase(status_text) == "done";
}

// Raises the service's own error for a production that has failed.
// Any non-empty `error_message` counts, whatever its type, as in the reply
// check: a production reporting an error must never be polled forever.
void check_failed(const ProductionRecord& record, const std::string& status_text) {
    const std::string status = ascii_lowercase(status_text);
    const auto found = record.is_object() ? record.find("error_message") : record.end();
    const bool has_error = found != record.end() && !found->is_null() &&
                           !(found->is_string() && found->get_ref<const std::string&>().empty()) &&
                           !((found->is_array() || found->is_object()) && found->empty()) &&
                           !(found->is_boolean() && !found->get<bool>()) &&
                           !(found->is_number() && found->get<double>() == 0.0);
    // From here on, has_error also guarantees that found points at a member, so it may be read; a
    // failure known only from the status text must not touch it.
    if (!has_error && status != "error" && status != "failed") return;
    if (!has_error) throw AuphonicError("Production failed with status " + status_text + ".");
    if (found->is_string()) throw AuphonicError(found->get<std::string>());
    std::string shown = status_text;
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back()))) shown.pop_back();
    // For example, the status "Error " with the list [5] as error_message gives "Production failed
    // with status Error: [5]."; the trimming keeps the space away from the colon.
    throw AuphonicError("Production failed with status " + shown + ": " + found->dump() + ".");
}

// The operating system's words for a failure, without the library's prefix,
// as a sentence.
std::string reason_of(const std::exception& error) {
    std::string reason = error.what();
    if (dynamic_cast<const AuphonicError*>(&error) == nullptr) {
        // what() of a system_error can carry the name of the failed operation and paths, while the
        // message of its code has only the system's words. An AuphonicError keeps its own text.
        if (auto* system = dynamic_cast<const std::system_error*>(&error)) reason = system->code().message();
    }
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return reason;
}

}  // namespace

std::string production_status_text(const ProductionRecord& record) {
    const std::string status = text_member(record, "status_string");
    return status.empty() ? "Processing" : status;
}

// Gives an empty optional for a cancel noticed before the start request, and throws for failures.
// `steps` receives the stage messages, while `update` receives the upload's progress and the
// notice of an added output format; a caller may pass the same callback for both.
std::optional<StartedProduction> create_and_start(AuphonicClient& client, const CreateProduction& create,
                                                  const UploadRecordings& upload, const CancelFlag& cancel,
                                                  const ProgressCallback& update,
                                                  const ProgressCallback& steps) {
    ClientCancelScope cancel_scope(client, cancel);
    steps("Creating the Auphonic production.");
    ProductionRecord created;
    try {
        created = create();
    } catch (const OperationCancelled&) {
        return std::nullopt;  // ended during the artwork upload
    }
    const std::string uuid = text_member(created, "uuid");
    // Without an identifier every later request would address no production.
    if (uuid.empty()) throw AuphonicError("Auphonic did not return an identifier for the new production.");

    const bool has_outputs_member = created.is_object() && created.contains("output_files");
    // This comes before the start request so that processing begins with an output format in
    // place. The created record is handed over only when it has an output_files member; otherwise
    // the argument says that the outputs are not known from it.
    if (client.ensure_output_file(
            uuid, has_outputs_member ? std::optional<ProductionRecord>(created) : std::nullopt)) {
        update("The selected preset supplied no output format. Added MP3 at 320 kbps.");
    }
    if (cancel.is_set()) return std::nullopt;

    try {
        upload(uuid, update);
    } catch (const OperationCancelled&) {
        return std::nullopt;
    }
    // The upload can return normally although the flag was set meanwhile; this is the last look at
    // it before processing starts.
    if (cancel.is_set()) return std::nullopt;

    steps("Upload complete. Starting processing.");
    StartedProduction started{uuid, client.start_or_confirm(uuid)};
    // A record here means that the production was already running. It is returned too, so that the
    // wait can judge it before asking the service again.
    if (started.record) {
        steps("Auphonic had already started this production. Current status: " +
              production_status_text(*started.record) + ".");
    }
    return started;
}

// Waits in POLL_WAIT_STEPS slices of `step` each, and returns true as soon as a slice reports the
// cancel, or false when the full time has passed.
bool wait_between_polls(const CancelFlag& cancel, std::chrono::milliseconds step) {
    for (int i = 0; i < POLL_WAIT_STEPS; ++i) {
        if (cancel.wait_for(step)) return true;
    }
    return false;
}

// The failure check comes first: a record with status 3 and a non-empty error_message throws and
// does not count as done.
bool production_done(const ProductionRecord& record) {
    const std::string status = production_status_text(record);
    check_failed(record, status);
    return is_done(record, status);
}

// Measures an outage from its first failure, which itself gives began even with a zero tolerance.
// With a tolerance of 60 s and a first failure at 10 s, a failure at 69 s goes on and one at 70 s
// is too long.
OutageClock::Verdict OutageClock::failed(std::chrono::steady_clock::time_point now) {
    if (!began_) {
        began_ = now;
        return Verdict::began;
    }
    return now - *began_ >= tolerance_ ? Verdict::too_long : Verdict::goes_on;
}

std::optional<ProductionRecord> process_one(AuphonicClient& client, const CreateProduction& create,
                                            const UploadRecordings& upload, const CancelFlag& cancel,
                                            const ProgressCallback& update,
                                            const std::filesystem::path& output_folder, bool download_outputs,
                                            std::chrono::milliseconds wait_step,
                                            std::chrono::milliseconds outage_tolerance) {
    // The cancel flag reaches into the client's transfers for this run only.
    ClientCancelScope cancel_scope(client, cancel);
    std::optional<StartedProduction> started =
        create_and_start(client, create, upload, cancel, update, update);
    // The cancel came before the start request, so there is no processing to stop.
    if (!started) return std::nullopt;
    const std::string uuid = started->uuid;
    std::optional<ProductionRecord> record = wait_until_done(client, uuid, std::move(started->record), cancel,
                                                             update, wait_step, outage_tolerance);
    // The wait ends without a record only on a cancel, and by then processing has been started, so
    // the service is told to stop it.
    if (!record) {
        update("Stopping the Auphonic production.");
        client.stop(uuid);
        return std::nullopt;
    }
    if (!download_outputs) return record;
    // A cancel from here on no longer empties the result: the record comes back with what was
    // saved and the stop noted among its failures.
    return download_completed_outputs(client, std::move(*record), output_folder, update, &cancel);
}

// Polls until the production is done, starting with `record` when one is given. Returns an empty
// optional on a cancel, and throws when the production failed or the service stayed unreachable
// beyond the tolerance. Errors other than ServiceUnavailable leave at once.
std::optional<ProductionRecord> wait_until_done(AuphonicClient& client, const std::string& uuid,
                                                std::optional<ProductionRecord> record,
                                                const CancelFlag& cancel, const ProgressCallback& update,
                                                std::chrono::milliseconds wait_step,
                                                std::chrono::milliseconds outage_tolerance) {
    OutageClock outage(outage_tolerance);
    for (;;) {
        // Both waits below lead back here, which is why their results can be ignored.
        if (cancel.is_set()) return std::nullopt;
        if (!record) {
            try {
                record = client.production(uuid);
                outage.succeeded();
            } catch (const ServiceUnavailable&) {
                // The production goes on at the service while the connection
                // is down; losing it now would lose its automatic download.
                const OutageClock::Verdict verdict = outage.failed();
                // Rethrows the service's own error, so that callers can still tell an outage from
                // a failed production.
                if (verdict == OutageClock::Verdict::too_long) throw;
                // Announced at the first failure only, so a long outage does not repeat the
                // message at each poll.
                if (verdict == OutageClock::Verdict::began) update(UNREACHABLE_MESSAGE);
                wait_between_polls(cancel, wait_step);
                continue;
            }
        }
        update("Auphonic status: " + production_status_text(*record) + ".");
        if (production_done(*record)) return record;
        // A held record would be judged again without a request; clearing it makes the next round
        // ask the service.
        record.reset();
        wait_between_polls(cancel, wait_step);
    }
}

ProductionWorker process_worker(std::shared_ptr<AuphonicClient> client, CreateProduction create,
                                UploadRecordings upload, std::filesystem::path output_folder,
                                bool download_outputs, std::chrono::milliseconds wait_step,
                                std::chrono::milliseconds outage_tolerance) {
    // The worker owns all it needs, including a share of the client, so it can run after the
    // caller's own objects are gone.
    return [client = std::move(client), create = std::move(create), upload = std::move(upload),
            output_folder = std::move(output_folder), download_outputs, wait_step,
            outage_tolerance](const CancelFlag& cancel, const ProgressCallback& update) -> std::any {
        auto record = process_one(*client, create, upload, cancel, update, output_folder, download_outputs,
                                  wait_step, outage_tolerance);
        // An empty any stands for a cancelled run; otherwise it holds exactly a ProductionRecord,
        // the type a caller must name in any_cast.
        if (!record) return {};
        return std::any(std::move(*record));
    };
}

// A record without a list of failures counts as saved, which includes a run that was told not to
// download.
bool all_outputs_saved(const ProductionRecord& record) {
    const auto failures = record.is_object() ? record.find("_download_failures") : record.end();
    return failures == record.end() || !failures->is_array() || failures->empty();
}

// Looks for the stop message as a whole list entry, so a file's failure that merely contains those
// words does not match.
bool downloads_stopped(const ProductionRecord& record) {
    const auto failures = record.is_object() ? record.find("_download_failures") : record.end();
    return failures != record.end() && failures->is_array() &&
           std::find(failures->begin(), failures->end(), DOWNLOADS_STOPPED_MESSAGE) != failures->end();
}

ProductionRecord download_completed_outputs(AuphonicClient& client, ProductionRecord record,
                                            const std::filesystem::path& output_folder,
                                            const ProgressCallback& update, const CancelFlag* cancel,
                                            const ProgressCallback& retry_notices) {
    std::vector<json> files;
    if (record.is_object() && record.contains("output_files") && record["output_files"].is_array()) {
        for (const auto& file : record["output_files"]) {
            if (!text_member(file, "download_url").empty()) files.push_back(file);
        }
    }
    json saved = json::array();
    json failures = json::array();

    std::error_code folder_error;
    std::filesystem::create_directories(output_folder, folder_error);
    // An existing folder is no error. When it cannot be made, no download is tried, and the one
    // failure speaks for all the files.
    if (folder_error) {
        failures.push_back("Could not create " + output_folder.string() + ": " + folder_error.message() +
                           ".");
        record["_local_downloads"] = saved;
        record["_download_failures"] = failures;
        return record;
    }

    for (const auto& file : files) {
        if (cancel && cancel->is_set()) {
            failures.push_back(DOWNLOADS_STOPPED_MESSAGE);
            break;
        }
        std::string name = text_member(file, "filename");
        if (name.empty()) name = "output";
        const std::filesystem::path path = safe_output_path(output_folder, name);
        // The messages use the name taken from the chosen path, which is the name the file has on
        // disk.
        const std::string file_name = path.filename().string();
        update("Downloading completed output " + file_name + ".");
        try {
            client.download(text_member(file, "download_url"), path, retry_notices ? retry_notices : update);
            saved.push_back(path.string());
        } catch (const OperationCancelled&) {
            // A cancel during a transfer adds one stop entry and leaves the remaining files
            // untried. Other errors below add an entry and go on: if the second of three files
            // fails, the third is still tried.
            failures.push_back(DOWNLOADS_STOPPED_MESSAGE);
            break;
        } catch (const std::exception& error) {
            // A fault of the disk (full, read-only, a folder gone) names the
            // folder too: that is where the user must make room or repair.
            const bool local = dynamic_cast<const std::system_error*>(&error) != nullptr &&
                               dynamic_cast<const AuphonicError*>(&error) == nullptr;
            failures.push_back(local ? file_name + " could not be saved in " + output_folder.string() + ": " +
                                           reason_of(error)
                                     : file_name + ": " + reason_of(error));
        }
    }
    // Both lists are written even when empty: completion_view takes the presence of
    // _local_downloads as the sign that downloads were tried, and an empty _download_failures lets
    // the journal forget the production.
    record["_local_downloads"] = saved;
    record["_download_failures"] = failures;
    return record;
}

}  // namespace tarnwick
