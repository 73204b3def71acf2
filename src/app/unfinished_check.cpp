/*
 * Offers and carries out the check of the entries the journal still holds. offer() asks a yes/no
 * question and hands over to run(), which can also be called by itself and so counts the entries
 * again. The slow steps go through run_short as workers that return their result in a std::any.
 * run() then settles the productions never started in a second step, because deleting them needs
 * an answer from the user.
 */
#include "app/unfinished_check.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "base/counted_text.h"
#include "runs/recovery.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/window_gate.h"

namespace tarnwick {

namespace {

const char* const CHECK_TITLE = "Checking unfinished productions";

// A count of 1 gives "1 production was ... Delete it", 3 gives "3 productions were ... Delete
// them". run() asks only when the list is not empty.
std::string unstarted_question(std::size_t count) {
    return (count == 1 ? std::string("1 production was") : std::to_string(count) + " productions were") +
           " created at Auphonic in an earlier session but never started. Delete " +
           (count == 1 ? "it" : "them") + " at Auphonic? No keeps " + (count == 1 ? "it" : "them") +
           " in the production history.";
}

}  // namespace

std::size_t UnfinishedCheck::pending() const {
    // The session may have no journal; that counts as nothing pending.
    const auto& journal = host_.session().journal;
    return journal ? journal->entries_to_check().size() : 0;
}

void UnfinishedCheck::offer() {
    const std::size_t count = pending();
    if (count == 0) return;
    if (host_.prompts().message_box(&host_.window(), unfinished_question(count), "Unfinished productions",
                                    Prompts::Style::yes_no) != Prompts::Answer::yes) {
        host_.set_status(
            "Unfinished productions kept. Check them later with Options, Check unfinished "
            "productions.");
        return;
    }
    run();
}

void UnfinishedCheck::run() {
    // The workers capture copies of the shared pointers, so journal and client stay alive while a
    // worker uses them. A null journal ends at the pending() test, before it is dereferenced.
    std::shared_ptr<Journal> journal = host_.session().journal;
    if (pending() == 0) {
        host_.set_status("No unfinished productions to check.");
        return;
    }
    std::shared_ptr<AuphonicClient> client = host_.client_or_report();
    if (!client) return;
    const auto outcome = host_.run_short(
        CHECK_TITLE,
        [client, journal](const CancelFlag& cancel, const ProgressUpdate& update) {
            return std::any(check_unfinished(*client, *journal, cancel, update));
        },
        {}, true);
    if (!outcome) return;
    // The cast must name exactly the type the worker put into the std::any, or it throws
    // std::bad_any_cast.
    const auto result = std::any_cast<RecoveryResult>(*outcome);
    std::string summary = recovery_summary(result);
    if (!result.unstarted.empty()) {
        // Set before the question opens, so the result of the check stands even if the method
        // returns early below.
        host_.set_status(summary);
        const bool remove = host_.prompts().message_box(
                                &host_.window(), unstarted_question(result.unstarted.size()),
                                "Productions never started", Prompts::Style::yes_no) == Prompts::Answer::yes;
        // Asked again at the next start when the program closed before the
        // question could be seen.
        if (!remove && program_closing()) return;
        std::vector<std::string> failures;
        if (remove) {
            const auto deleted = host_.run_short(
                "Deleting productions never started",
                [client, journal, unstarted = result.unstarted](const CancelFlag&, const ProgressUpdate&) {
                    return std::any(discard_unstarted(*client, *journal, unstarted, true));
                });
            // A failure is the status already.
            if (!deleted) return;
            failures = std::any_cast<std::vector<std::string>>(*deleted);
        } else {
            // Nothing to send: they only leave the journal.
            failures = discard_unstarted(*client, *journal, result.unstarted, false);
        }
        summary += " ";
        // With 5 productions and 2 failures this reads "3 productions never started were deleted
        // at Auphonic." The sizes are unsigned, so the subtraction relies on at most one failure
        // message for a production.
        summary += remove ? counted(result.unstarted.size() - failures.size(), "production never started was",
                                    "productions never started were") +
                                " deleted at Auphonic."
                          : "The productions never started were kept in the production history.";
        for (const auto& failure : failures) summary += " " + failure;
    }
    const bool trouble = !result.failures.empty() || result.left_for_later > 0;
    host_.set_status(summary, trouble);
}

}  // namespace tarnwick
