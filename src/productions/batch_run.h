#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel_flag.h"
#include "productions/production_runner.h"
#include "service/auphonic_client.h"
#include "service/service_types.h"

// A batch run: every listed recording becomes its own production, one after
// another, and a failure of one never stops the others. Window-free; the run
// itself happens on a progress dialog's worker thread.
namespace tarnwick {

// What the run sends, captured on the GUI thread before it starts.
struct BatchRequest {
    std::vector<std::filesystem::path> files;
    // Empty: the productions are created without a preset.
    std::string preset_uuid;
    AlgorithmSettings algorithms = nlohmann::json::object();
    OutputSpec output;
};

struct BatchSuccess {
    std::string file_name;
    // The finished production with `_local_downloads` and `_download_failures`.
    ProductionRecord production;
};

struct BatchFailure {
    std::string file_name;
    std::string error;
};

struct BatchResult {
    std::vector<BatchSuccess> successes;
    std::vector<BatchFailure> failures;
    bool cancelled = false;
};

// Processes the files of `request` in order, each with process_one (outputs
// downloaded into `output_folder`), titled after its file name without the
// last extension. An error of one file is recorded with its message and the
// next file starts. `cancel` is tested before each file and inside
// process_one; a file cut short by it counts neither as completed nor as
// failed, and later files are not started. Worker thread; `update` may also
// be called from an upload's announcer thread.
BatchResult run_batch(AuphonicClient& client, const BatchRequest& request, const CancelFlag& cancel,
                      const ProgressCallback& update, const std::filesystem::path& output_folder,
                      std::chrono::milliseconds wait_step = POLL_WAIT_STEP,
                      std::chrono::milliseconds outage_tolerance = OUTAGE_TOLERANCE);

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
