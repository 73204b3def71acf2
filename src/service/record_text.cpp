/*
 * Reads text out of the service's JSON and checks each type before converting, because
 * get<std::string>() throws on a value of another type.
 */
#include "service/record_text.h"

namespace tarnwick {

std::string text_member(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return {};
    auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> text_entries(const nlohmann::json& record, const char* key) {
    std::vector<std::string> texts;
    if (!record.is_object()) return texts;
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array()) return texts;
    for (const auto& item : *found) {
        // Other entries are dropped, so ["a", 3, "b"] gives two texts and later positions shift.
        if (item.is_string()) texts.push_back(item.get<std::string>());
    }
    return texts;
}

}  // namespace tarnwick
