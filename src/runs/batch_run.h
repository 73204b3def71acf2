#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "service/service_types.h"

// A batch run's request, its result and the texts it ends with: every listed
// recording becomes its own production, and a failure of one never stops the
// others. The run itself is batch_pipeline.h. Window-free.
namespace tarnwick {

// What the run sends, captured on the GUI thread before it starts.
struct BatchRequest {
    std::vector<std::filesystem::path> files;
    // Empty: the productions are created without a preset.
    std::string preset_uuid;
    AlgorithmSettings algorithms = nlohmann::json::object();
    OutputSpec output;
    // For each file, the production already made for it whose recording never
    // reached it (the upload failed for good, or the program went away during
    // it): the recording is sent to that one again. Empty, or an empty
    // identifier: a new production is created.
    std::vector<std::string> productions;
};

struct BatchSuccess {
    std::string file_name;
    // The finished production with `_local_downloads` and `_download_failures`.
    ProductionRecord production;
    // The file's place in the request's list.
    std::size_t index = 0;
};

struct BatchFailure {
    std::string file_name;
    std::string error;
    // The file's place in the request's list.
    std::size_t index = 0;
};

struct BatchResult {
    std::vector<BatchSuccess> successes;
    std::vector<BatchFailure> failures;
    bool cancelled = false;
    // The most productions of the run that waited at the service at once.
    std::size_t most_waiting = 0;
};

// The plain-text report of a run of `requested` files: counts, then the
// completed files with their saved paths and failed downloads, then the
// failed files with their errors. Lines joined by single line breaks, with no
// trailing one.
std::string format_batch_report(std::size_t requested, const BatchResult& result);

// The status message when a run has ended: counts of completed and failed
// files and of saved outputs in `output_folder`, and, after a normal end, the
// number of failed output downloads.
std::string batch_summary(const BatchResult& result, const std::filesystem::path& output_folder);

}  // namespace tarnwick
