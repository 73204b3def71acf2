/*
 * Supplies the server settings and the valid manifest that the manifest tests start from and then
 * damage.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "updates/update_server.h"

namespace tarnwick::testing {

inline const UpdateServer SAMPLE_SERVER{"updates.test", "", {}, "", 30};
inline const std::string SAMPLE_DIGEST = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A manifest that passes every rule, offering `version` from the sample server.
inline nlohmann::json sample_manifest(const std::string& version = "2.7.0", std::uint64_t size = 1000,
                                      const std::string& digest = SAMPLE_DIGEST) {
    // The version goes into both the field and the file name, so the two agree for any argument.
    // The message has outer whitespace on purpose, to show that parsing trims it.
    return {{"product", "Tarnwick"},
            {"schema", 1},
            {"version", version},
            {"message", "  Faster uploads.\n"},
            {"installer",
             {{"url", "https://updates.test/TarnwickUpdates/TarnwickSetup-" + version + ".exe"},
              {"sha256", digest},
              {"size", size}}}};
}

}  // namespace tarnwick::testing
