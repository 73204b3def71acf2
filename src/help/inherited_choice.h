#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick {

// The choice label that a preset's saved processing values (`settings`, the
// preset's AlgorithmSettings object) amount to for the help topic `label`, or
// nothing when the values are absent, of another type or out of range, or the
// topic has no such rule. Reads explicit values only and never guesses a
// default. Never throws; pure, safe on any thread.
std::optional<std::string> inherited_choice(const std::string& label, const nlohmann::json& settings);

}  // namespace tarnwick
