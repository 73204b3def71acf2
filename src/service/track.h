#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "service/service_types.h"

namespace tarnwick {

// One multitrack input. Plain value type.
struct Track {
    std::filesystem::path path;
    std::string identifier;   // unique in the production; also its upload field name
    std::string role;         // "auto", "foreground", "background", "ducking", "unchanged" or empty
    std::string compressor;   // empty: the preset decides
    std::optional<int> gain;  // dB; empty: the preset decides (0 is a value)
    AlgorithmSettings algorithms = AlgorithmSettings::object();  // this track's own processing

    // "{identifier}; {role}; {compressor}; {gain}; {processing}; {file name}".
    std::string display_name() const;

    // The track's object in a production or preset body: "type", "id" and,
    // when not empty, "algorithms" (role, compressor, gain, then the track's
    // own settings, which win).
    nlohmann::json to_json() const;
};

}  // namespace tarnwick
