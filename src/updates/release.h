#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tarnwick {

// The release an update manifest offers. Immutable once made.
struct Release {
    std::string version;  // as written in the manifest
    std::string message;  // release notes, trimmed; may be empty
    std::string url;      // the installer's trusted address
    std::string sha256;   // 64 lower-case hexadecimal digits
    std::uint64_t size = 0;

    // "TarnwickSetup-{version}.exe"
    std::string filename() const;
};

struct UpdateServer;

// Checks every field of a parsed manifest in a fixed order; the first failing
// rule throws its UpdateError. Keys it does not know are ignored. Any thread.
Release parse_manifest(const nlohmann::json& manifest, const UpdateServer& server);
Release parse_manifest(const nlohmann::json& manifest);

}  // namespace tarnwick
