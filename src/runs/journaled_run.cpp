/*
 * Wraps the steps of process_worker so that the journal follows a production through its run. The
 * create step writes the entry as soon as the production has a uuid, the upload step advances it,
 * and the returned worker decides at the end whether the entry is forgotten. The steps and that
 * ending share two heap values, the uuid and an uploaded flag, because each step is a separate
 * callable.
 */
#include "runs/journaled_run.h"

#include <string>
#include <utility>

#include "service/record_text.h"

namespace tarnwick {

ProductionWorker journaled_worker(std::shared_ptr<Journal> journal, JournalEntry entry,
                                  std::shared_ptr<AuphonicClient> client, CreateProduction create,
                                  UploadRecordings upload, bool download_outputs,
                                  std::chrono::milliseconds wait_step,
                                  std::chrono::milliseconds outage_tolerance) {
    const std::filesystem::path output_folder = entry.output_folder;
    if (!journal) {
        return process_worker(std::move(client), std::move(create), std::move(upload), output_folder,
                              download_outputs, wait_step, outage_tolerance);
    }
    // The uuid the run created and whether its recordings reached it, shared
    // by the steps and the end of the run.
    auto created = std::make_shared<std::string>();
    auto uploaded = std::make_shared<bool>(false);
    CreateProduction journaled_create = [journal, entry, created, create = std::move(create)] {
        ProductionRecord record = create();
        *created = text_member(record, "uuid");
        // Without a uuid nothing is recorded, and the empty value later tells the ending that
        // there is no entry to forget.
        if (!created->empty()) {
            JournalEntry written = entry;
            written.uuid = *created;
            journal->record(written);
        }
        return record;
    };
    UploadRecordings journaled_upload = [journal, uploaded, upload = std::move(upload)](
                                            const std::string& uuid, const ProgressCallback& progress) {
        // When this throws, the flag stays false and the entry stays at created, the state in
        // which a continued batch sends the recording again.
        upload(uuid, progress);
        *uploaded = true;
        journal->advance(uuid, JournalState::uploaded);
    };
    ProductionWorker run =
        process_worker(std::move(client), std::move(journaled_create), std::move(journaled_upload),
                       output_folder, download_outputs, wait_step, outage_tolerance);
    return [journal, created, uploaded, run = std::move(run)](const CancelFlag& cancel,
                                                              const ProgressCallback& update) -> std::any {
        std::any result;
        try {
            result = run(cancel, update);
        } catch (const ServiceUnavailable& error) {
            // Still at the service: kept for the next start, whose check asks
            // whether to delete a production never started.
            if (!created->empty() && !*uploaded)
                throw ServiceUnavailable(std::string(error.what()) + " " + UNSENT_PRODUCTION_ADVICE);
            throw;
        } catch (...) {
            // Any other failure ends the run for good, so the entry goes before the error reaches
            // the caller.
            if (!created->empty()) journal->forget(*created);
            throw;
        }
        const auto* record = std::any_cast<ProductionRecord>(&result);
        // An empty result is a cancelled run. With a record, one failed output out of three is
        // enough to keep the entry.
        if (!created->empty() && (!record || all_outputs_saved(*record))) journal->forget(*created);
        return result;
    };
}

}  // namespace tarnwick
