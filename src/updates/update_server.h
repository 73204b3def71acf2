#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// Where updates come from. The program uses `default_update_server()`, made
// from build-time settings; tests point a copy at the local test service.
struct UpdateServer {
    // The update host's name ("auphonic.com"); the host itself and its "www."
    // form are trusted.
    std::string host;
    // CA bundle file for HTTPS; empty: the system's CA store.
    std::string ca_bundle;
    // libcurl CONNECT_TO entries ("host:443:127.0.0.1:8443") that send a
    // trusted name to another address without changing the name checked
    // against the certificate. Empty for the program.
    std::vector<std::string> connect_to;
    // Raw Ed25519 public key as 64 hexadecimal digits. When set, the manifest
    // must carry a valid detached signature made with its private key.
    std::string signing_key;
    // Limit for connecting and for each wait for data.
    int timeout_seconds = 30;
};

// The server named by the build (TARNWICK_UPDATE_HOST, TARNWICK_CA_BUNDLE,
// TARNWICK_UPDATE_SIGNING_KEY).
const UpdateServer& default_update_server();

// The host name in a base URL such as "https://auphonic.com/" ("auphonic.com").
std::string host_of_base(const std::string& base_url);

// "https://{host}/TarnwickUpdates/": the only folder updates are taken from.
std::string update_base(const UpdateServer& server);
// update_base followed by "updates.json".
std::string manifest_url(const UpdateServer& server);

inline constexpr const char* UPDATE_FOLDER_PATH = "/TarnwickUpdates/";
inline constexpr unsigned long long MAX_MANIFEST = 65536;
inline constexpr unsigned long long MAX_INSTALLER = 1073741824;

}  // namespace tarnwick
