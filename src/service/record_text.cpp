#include "service/record_text.h"

namespace tarnwick {

std::string text_member(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return {};
    auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace tarnwick
