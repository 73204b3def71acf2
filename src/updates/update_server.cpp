/*
 * Derives the update server from the build-time settings and composes the HTTPS addresses of its
 * update folder and manifest.
 */
#include "updates/update_server.h"

#include <algorithm>
#include <cctype>

#include "base/build_settings.h"
#include "base/text_trim.h"

namespace tarnwick {

std::string host_of_base(const std::string& base_url) {
    std::string host = base_url;
    const auto scheme_end = host.find("://");
    if (scheme_end != std::string::npos) host.erase(0, scheme_end + 3);
    const auto path_start = host.find('/');
    if (path_start != std::string::npos) host.erase(path_start);
    return ascii_lowercase(host);
}

const UpdateServer& default_update_server() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const UpdateServer server{
        host_of_base(TARNWICK_UPDATE_HOST), TARNWICK_CA_BUNDLE, {}, TARNWICK_UPDATE_SIGNING_KEY, 30};
    return server;
}

std::string update_base(const UpdateServer& server) {
    return "https://" + server.host + UPDATE_FOLDER_PATH;
}

std::string manifest_url(const UpdateServer& server) {
    return update_base(server) + "updates.json";
}

}  // namespace tarnwick
