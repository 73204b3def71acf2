#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick {

// The service's processing parameters keyed by the service's own field names.
// An empty object overrides nothing.
using AlgorithmSettings = nlohmann::json;

// One requested output file (`format`, optional `ending`, optional integer
// `bitrate` in kbps); absent means the preset's output files.
using OutputSpec = std::optional<nlohmann::json>;

// `metadata` (filled-in members only) and `image` (cover path or empty).
using ProgrammeDetails = nlohmann::json;

// A production object exactly as the service returns it (the `data` member),
// plus local members that the production runner may add.
using ProductionRecord = nlohmann::json;

// Receives one progress message; may be called from any thread.
using ProgressCallback = std::function<void(const std::string&)>;

}  // namespace tarnwick
