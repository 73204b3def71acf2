#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnwick {

// A text member of a record from the service, or "" when the record is not an
// object or the member is absent or not text. Never throws; any thread.
std::string text_member(const nlohmann::json& record, const char* key);

// The text entries of a record's list member, in order; none when the record
// is not an object or the member is absent or not a list. Never throws.
std::vector<std::string> text_entries(const nlohmann::json& record, const char* key);

}  // namespace tarnwick
