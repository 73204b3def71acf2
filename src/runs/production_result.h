#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service/service_types.h"

// What the main window shows for a finished production, and the upload
// confirmation's words. Window-free so that the texts and focus rules can be
// checked without a display; any thread.
namespace tarnwick {

inline constexpr const char* NO_DOWNLOADABLE_OUTPUTS =
    "Production complete, but no downloadable outputs were returned.";
inline constexpr const char* UPLOAD_CONFIRMATION_CAPTION = "Confirm Auphonic upload";

// The upload confirmation for `files`, a description of what will be uploaded
// (a file name, "3 batch files, each as a separate production", ...), and,
// with `programme_details`, the programme information and artwork chosen.
std::string upload_confirmation_text(const std::string& files, bool programme_details = true);

struct CompletionView {
    // The record's output files that have a download address, in record order.
    std::vector<nlohmann::json> outputs;
    // One line per output ("{filename}; {size}"), or the single no-outputs line.
    std::vector<std::string> lines;
    std::string message;
    // The status takes the focus (failures, a warning, or no outputs).
    bool focus_status = false;
    // The outputs list takes the focus afterwards (outputs and no failures).
    bool focus_outputs = false;
};

// The outputs list, status message and focus for `record`; `output_folder` is
// where automatic downloads went.
CompletionView completion_view(const ProductionRecord& record, const std::filesystem::path& output_folder);

}  // namespace tarnwick
