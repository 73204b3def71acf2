#include "cli/production_steps.h"

#include "service/record_text.h"

namespace tarnwick::cli {

namespace {

// Follows the failure of a run whose recordings never reached its production.
constexpr char UNSENT_PRODUCTION_ADVICE_CLI[] =
    "Starting again makes a new production; tarnwick-cli resume --delete-unstarted deletes this one.";

}  // namespace

ProductionRecord follow_production(Context& context, AuphonicClient& client, JournalEntry entry,
                                   const CreateProduction& create, const UploadRecordings& upload) {
    const std::shared_ptr<Journal> journal = context.journal();
    const CancelFlag& interrupt = context.interrupt;
    const ProgressCallback say = context.out.status_callback();
    client.set_cancel_flag(&interrupt);
    std::string uuid;
    bool uploaded = false;
    bool started_here = false;
    CreateProduction journaled_create = [&] {
        ProductionRecord record = create();
        uuid = text_member(record, "uuid");
        if (!uuid.empty()) {
            entry.uuid = uuid;
            journal->record(entry);
        }
        return record;
    };
    UploadRecordings journaled_upload = [&](const std::string& id, const ProgressCallback& progress) {
        upload(id, progress);
        uploaded = true;
        journal->advance(id, JournalState::uploaded);
    };
    try {
        std::optional<StartedProduction> started =
            create_and_start(client, journaled_create, journaled_upload, interrupt, say, say);
        if (!started) throw OperationCancelled();
        started_here = true;
        journal->advance(uuid, JournalState::started);
        std::optional<ProductionRecord> record = wait_until_done(
            client, uuid, std::move(started->record), interrupt, say, context.poll_step, OUTAGE_TOLERANCE);
        if (!record) {
            say(entry.title +
                " goes on at Auphonic. tarnwick-cli resume downloads its outputs when it is done.");
            throw OperationCancelled();
        }
        ProductionRecord done =
            download_completed_outputs(client, std::move(*record), entry.output_folder, say, &interrupt);
        // An output not saved keeps the production for a later check.
        if (all_outputs_saved(done)) journal->forget(uuid);
        if (interrupt.is_set()) throw OperationCancelled();
        return done;
    } catch (const OperationCancelled&) {
        // Cut short before its start, it stays at the service unstarted and
        // in History; the run is done with it. A started one stays for resume.
        if (!started_here && !uuid.empty()) journal->forget(uuid);
        throw;
    } catch (const ServiceUnavailable& error) {
        // Still at the service: kept for resume and the window's check.
        if (!uuid.empty() && !uploaded)
            throw ServiceUnavailable(std::string(error.what()) + " " + UNSENT_PRODUCTION_ADVICE_CLI);
        throw;
    } catch (...) {
        if (!uuid.empty()) journal->forget(uuid);
        throw;
    }
}

}  // namespace tarnwick::cli
