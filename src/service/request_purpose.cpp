/*
 * Turns the method and path of a request into a phrase for a failure message. The query is cut off
 * first, fixed resource names are compared whole, and paths below an item are then split so that
 * the item's identifier plays no part. Whatever matches nothing, including an unlisted action on
 * an item, falls through to the general phrase at the end.
 */
#include "service/request_purpose.h"

#include <optional>

namespace tarnwick {

namespace {

// The part of `path` after "{kind}/{segment}", such as "/upload.json" or
// ".json"; nothing when `path` is not below `kind`.
std::optional<std::string> after_item(const std::string& path, const std::string& kind) {
    // rfind from position 0 tests only the prefix. The slash keeps "productions.json" from passing
    // as a "production" item.
    if (path.rfind(kind + "/", 0) != 0) return std::nullopt;
    const std::size_t start = kind.size() + 1;
    // For "production/ab12/upload.json" start is 11 and end is 15, which leaves "/upload.json".
    const std::size_t end = path.find_first_of("/.", start);
    if (end == std::string::npos || end == start) return std::nullopt;
    return path.substr(end);
}

}  // namespace

std::string request_purpose(const std::string& method, const std::string& path) {
    const std::string resource = path.substr(0, path.find('?'));
    if (resource == "productions.json") {
        return method == "POST" ? "create the production" : "load the production history";
    }
    if (resource == "presets.json") return method == "POST" ? "create the preset" : "load the presets";
    if (resource == "user.json") return "load the account information";
    if (const auto rest = after_item(resource, "production")) {
        if (*rest == "/upload.json") return "upload the recordings";
        if (*rest == "/start.json") return "start the processing";
        if (*rest == "/stop.json") return "stop the processing";
        if (*rest == "/output_files.json") return "set the production's output file";
        if (*rest == ".json") {
            if (method == "DELETE") return "delete the production";
            if (method == "POST") return "update the production";
            return "check the production";
        }
    }
    if (const auto rest = after_item(resource, "preset")) {
        if (*rest == "/algorithms.json") return "save the preset's processing settings";
        if (*rest == ".json") return method == "DELETE" ? "delete the preset" : "save the preset";
    }
    return "reach Auphonic";
}

}  // namespace tarnwick
