// batch and resume: the Batch page's pipeline and the start-up check of
// unfinished productions, without questions.
#include <filesystem>
#include <fstream>

#include "base/counted_text.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/production_steps.h"
#include "runs/batch_continuation.h"
#include "runs/batch_pipeline.h"
#include "runs/recovery.h"
#include "service/record_text.h"
#include "settings/preferences.h"

namespace tarnwick::cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* REPORT_FILE_NAME = "Batch processing report.txt";

// `report_file` is empty when the report could not be saved. A production without a download or
// failure list gets an empty array, so these members are present for each completed file; the
// production itself must be a JSON object, as value() throws on other types.
json batch_json(const BatchResult& result, std::size_t requested, const std::string& report_file) {
    json completed = json::array();
    for (const BatchSuccess& success : result.successes)
        completed.push_back(
            {{"file", success.file_name},
             {"uuid", text_member(success.production, "uuid")},
             {"saved", success.production.value("_local_downloads", json::array())},
             {"download_failures", success.production.value("_download_failures", json::array())}});
    json failed = json::array();
    for (const BatchFailure& failure : result.failures)
        failed.push_back({{"file", failure.file_name}, {"error", failure.error}});
    return {{"requested", requested},
            {"completed", completed},
            {"failed", failed},
            {"cancelled", result.cancelled},
            {"report_file", report_file}};
}

// Runs the files of `request` at the places `places` of the journal's batch
// (begun already), then writes and prints the report of the whole batch
// (`before` holds what earlier runs did when this one continues it).
int run_and_report(Context& context, const BatchRequest& request, const fs::path& folder,
                   const std::vector<std::size_t>& places, const std::optional<JournalBatch>& before,
                   const std::shared_ptr<Journal>& journal) {
    const std::shared_ptr<AuphonicClient> uploads = context.client();
    const std::shared_ptr<AuphonicClient> statuses = context.client();
    BatchOptions options;
    options.wait_step = context.poll_step;
    options.journal = journal;
    options.batch_files = places;
    // One line per event: a terminal reader reads lines, so none need joining.
    options.announcement_gap = std::chrono::milliseconds(0);
    options.stop_on_cancel = false;
    // Without a progress bar the state callback stays at its default.
    if (context.out.bar) options.show_state = context.out.status_callback();
    const BatchResult run = run_batch(*uploads, *statuses, request, context.interrupt,
                                      context.out.status_callback(), folder, options);
    // `run` covers only the files handled just now, while `whole` adds the earlier runs of a
    // continued batch. The report, summary and completeness test use `whole`; the cancellation
    // test uses `run`.
    const BatchResult whole = before ? whole_batch_result(*before, places, run) : run;
    // When the last 2 files of a batch of 5 are continued, the report says 5 were requested.
    const std::size_t requested = before ? before->files.size() : request.files.size();
    context.out.end_bar();

    const std::string text = format_batch_report(requested, whole);
    std::string report_file;
    bool report_saved = false;
    // A failure to write the report is caught here, so the results are still printed below; it
    // only leaves `report_saved` false, which rules out EXIT_DONE.
    try {
        fs::create_directories(folder);
        const fs::path path = safe_output_path(folder, REPORT_FILE_NAME);
        std::ofstream file(path, std::ios::binary);
        file << text << "\n";
        file.close();
        // Tested after close, because buffered text may reach the disk only then. A file that
        // failed to open is caught by the same test.
        if (!file) throw std::runtime_error("the file could not be written");
        report_file = path_to_utf8(path);
        report_saved = true;
    } catch (const std::exception& error) {
        context.out.status(std::string("The batch report could not be saved in ") + path_to_utf8(folder) +
                           ": " + error.what());
    }
    // In JSON mode the object is the only result printed; the notice of a failed save went out as
    // a status above.
    if (context.out.json) {
        context.out.json_result(batch_json(whole, requested, report_file));
    } else {
        context.out.result(text);
        if (report_saved) context.out.result("Report saved as " + report_file);
    }
    context.out.status(batch_summary(whole, folder));
    // Tested before completeness, so an interrupted run returns EXIT_INTERRUPTED even when some
    // files failed as well.
    if (run.cancelled) {
        // Asked of the journal again after the run. It can be zero when the interruption came with
        // no file left to send, and then there is nothing to continue.
        const std::size_t left = journal->batch_files_to_send().size();
        if (left > 0)
            context.out.status("Nothing more was sent. " + counted(left, "file is", "files are") +
                               " left; tarnwick-cli resume --continue-batch sends them.");
        return EXIT_INTERRUPTED;
    }
    // EXIT_DONE needs three things: no failed file, a saved report and all outputs saved for each
    // success. For a continued batch this includes the earlier runs, so a failure from the first
    // run still gives EXIT_SOME_FAILED after a faultless second one.
    bool complete = whole.failures.empty() && report_saved;
    for (const BatchSuccess& success : whole.successes)
        if (!all_outputs_saved(success.production)) complete = false;
    return complete ? EXIT_DONE : EXIT_SOME_FAILED;
}

}  // namespace

// Refuses to start over a waiting batch, resolves the preset, records the batch in the journal and
// only then runs it. An exception while the request is being prepared therefore leaves the
// journal's previous batch in place.
int batch(Context& context, const std::vector<std::string>& files, const ProductionOptions& options,
          bool replace_interrupted) {
    const std::shared_ptr<Journal> journal = context.journal();
    if (const std::size_t left = journal->batch_files_to_send().size(); left > 0 && !replace_interrupted)
        throw CommandError(EXIT_USAGE,
                           "The interrupted batch still has " + counted(left, "file", "files") +
                               " to send. Continue it with: tarnwick-cli resume --continue-batch; "
                               "or replace it with --replace-interrupted. Nothing was sent.");
    BatchRequest request;
    // Absolute paths go into the journal, so a later resume finds the files even when started from
    // another working directory.
    for (const std::string& file : files) request.files.push_back(fs::absolute(path_from_utf8(file)));
    request.output = output_spec(options);
    {
        // This client is needed only for the preset and is released at the end of the block;
        // run_and_report asks the context for its own.
        const std::shared_ptr<AuphonicClient> client = context.client();
        request.preset_uuid = resolve_preset(*client, context.out, options, false);
    }
    const fs::path folder = output_folder_of(options);
    // Kept from here on, so that an interruption loses none of it.
    journal->begin_batch(
        {request.files, {}, request.preset_uuid, request.algorithms, request.output, folder});
    // A new batch sends everything, so the places are simply 0, 1, 2 and so on, matching the order
    // of request.files.
    std::vector<std::size_t> places(request.files.size());
    for (std::size_t place = 0; place < places.size(); ++place) places[place] = place;
    return run_and_report(context, request, folder, places, std::nullopt, journal);
}

// Works in two stages: first the unfinished productions in the journal, then the files of an
// interrupted batch. The first stage's exit code is carried along, and the second runs only with
// continue_batch set.
int resume(Context& context, const ResumeOptions& options) {
    const std::shared_ptr<Journal> journal = context.journal();
    const bool batch_waiting = !journal->batch_files_to_send().empty();
    if (journal->entries().empty() && !batch_waiting) {
        context.out.status("No unfinished productions to check.");
        return EXIT_DONE;
    }
    const std::shared_ptr<AuphonicClient> client = context.client();
    int code = EXIT_DONE;
    if (!journal->entries().empty()) {
        // Set before the check so that an interruption can also reach the client's own requests,
        // not just the loop that receives the same flag.
        client->set_cancel_flag(&context.interrupt);
        const RecoveryResult result = check_unfinished(*client, *journal, context.interrupt,
                                                       context.out.status_callback(), context.poll_step);
        context.out.status(recovery_summary(result));
        // An interruption ends the command here, before any unstarted production is deleted or any
        // batch file is sent.
        if (result.cancelled) return EXIT_INTERRUPTED;
        if (!result.failures.empty()) code = EXIT_SOME_FAILED;
        // The later assignment wins: with both failures and productions left for later, the code
        // is EXIT_UNREACHABLE, unless discarding below fails and sets EXIT_SOME_FAILED.
        if (result.left_for_later > 0) code = EXIT_UNREACHABLE;
        if (!result.unstarted.empty()) {
            const std::string count = counted(result.unstarted.size(), "production", "productions");
            if (options.unstarted == UnstartedChoice::ask_later) {
                context.out.status(count +
                                   " created at Auphonic but never started stay in the journal. "
                                   "Decide with --delete-unstarted or --keep-unstarted.");
            } else {
                const bool remove = options.unstarted == UnstartedChoice::remove;
                // Called for both keeping and deleting, with `remove` telling them apart.
                const std::vector<std::string> failures =
                    discard_unstarted(*client, *journal, result.unstarted, remove);
                for (const std::string& failure : failures) context.out.status(failure);
                if (!failures.empty()) code = EXIT_SOME_FAILED;
                // The deleted count takes one failure text per production: 3 unstarted with 1
                // failure are reported as 2 deleted.
                context.out.status(
                    remove ? counted(result.unstarted.size() - failures.size(),
                                     "production never started was", "productions never started were") +
                                 " deleted at Auphonic."
                           : "The productions never started were kept in the production history.");
            }
        }
    }
    // Read after the recovery stage, so both values reflect what it left in the journal. `before`
    // is a local copy and keeps the earlier results for the report while the continued run goes
    // on.
    const std::optional<JournalBatch> before = journal->batch();
    const std::vector<std::size_t> places = journal->batch_files_to_send();
    if (!before || places.empty()) return code;
    if (!options.continue_batch) {
        context.out.status("The interrupted batch has " + counted(places.size(), "file", "files") +
                           " left. Send them with: tarnwick-cli resume --continue-batch");
        return code;
    }
    // The same `places` go to continued_request and run_and_report, so each file of the shortened
    // request keeps its position in the original batch. begin_batch is not called, because the
    // batch is already in the journal.
    const BatchRequest request = continued_request(*before, places);
    // All files are checked before the first is sent, so one missing file stops the continuation
    // as a whole instead of part way through.
    for (const fs::path& file : request.files)
        if (!fs::is_regular_file(file))
            throw CommandError(EXIT_SOME_FAILED, "A file of the interrupted batch is missing: " +
                                                     path_to_utf8(file) + ". Nothing was sent.");
    context.out.status(continue_batch_label(places.size()) + ".");
    const int batch_code = run_and_report(context, request, before->output_folder, places, before, journal);
    // A batch result other than EXIT_DONE takes precedence; after a complete batch, a problem from
    // the recovery stage still decides the exit code.
    return batch_code != EXIT_DONE ? batch_code : code;
}

}  // namespace tarnwick::cli
