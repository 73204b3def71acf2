/*
 * Turns a finished BatchResult into its two closing texts, the long report and the one-line
 * summary. Both read saved paths and failed downloads from the lists kept inside each success's
 * production record, so those must be filled in before either is called. Neither changes the
 * result.
 */
#include "runs/batch_run.h"

#include "base/counted_text.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// Adds up one list over the successes; failures carry no production and so add nothing.
std::size_t count_entries(const BatchResult& result, const char* key) {
    std::size_t total = 0;
    for (const auto& success : result.successes) total += text_entries(success.production, key).size();
    return total;
}

}  // namespace

std::string format_batch_report(std::size_t requested, const BatchResult& result) {
    std::vector<std::string> lines = {"Batch processing report",
                                      "",
                                      "Requested: " + std::to_string(requested),
                                      "Completed: " + std::to_string(result.successes.size()),
                                      "Failed: " + std::to_string(result.failures.size()),
                                      std::string("Cancelled: ") + (result.cancelled ? "Yes" : "No")};
    // A section with no files is left out, heading and blank line included, so a run without
    // successes goes from the counts straight to the failed files.
    if (!result.successes.empty()) {
        lines.insert(lines.end(), {"", "Completed files"});
        for (const auto& success : result.successes) {
            lines.push_back(success.file_name);
            for (const auto& saved : text_entries(success.production, "_local_downloads"))
                lines.push_back("Saved: " + saved);
            for (const auto& failure : text_entries(success.production, "_download_failures"))
                lines.push_back("Output download failed: " + failure);
        }
    }
    if (!result.failures.empty()) {
        lines.insert(lines.end(), {"", "Failed files"});
        for (const auto& failure : result.failures) lines.push_back(failure.file_name + ": " + failure.error);
    }
    std::string text;
    // The break goes before each line but the first, which leaves none at the end.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string batch_summary(const BatchResult& result, const std::filesystem::path& output_folder) {
    const std::size_t saved = count_entries(result, "_local_downloads");
    // Two successes with 3 and 1 saved outputs and one failure give "2 completed, 1 failed, and 4
    // outputs were saved in" and the folder. Both endings below share this text.
    const std::string counts = std::to_string(result.successes.size()) + " completed, " +
                               std::to_string(result.failures.size()) + " failed, and " +
                               counted(saved, "output was", "outputs were") + " saved in " +
                               output_folder.string();
    // Returns before failed downloads are counted, so a cancelled run's summary does not mention
    // them; the report still lists them.
    if (result.cancelled) return "Batch cancelled safely. " + counts + " before cancellation.";
    std::string message = "Batch finished. " + counts + ".";
    if (const std::size_t failed = count_entries(result, "_download_failures"); failed > 0) {
        message += " " + counted(failed, "output download", "output downloads") + " failed" +
                   "; details are in the batch report.";
    }
    return message;
}

}  // namespace tarnwick
