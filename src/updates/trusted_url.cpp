/*
 * Decides whether an address lies in the server's update folder and gives it back unchanged if so.
 * trusted_url first refuses spaces, control characters and backslashes, then in_update_folder
 * judges the text twice: once by splitting the raw string and once by the parts libcurl reports.
 * Both readings have to give an accepted host and port, so an address that only one of them would
 * accept is refused.
 */
#include "updates/trusted_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "base/text_trim.h"
#include "base/update_error.h"

namespace tarnwick {

namespace {

// Frees the libcurl handle on each return path of in_update_folder.
struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

// The part, or nullopt when the URL does not have it. `present` tells an
// absent part from a failure to read it.
std::optional<std::string> part(CURLU* handle, CURLUPart which, bool& failed) {
    char* value = nullptr;
    const CURLUcode code = curl_url_get(handle, which, &value, 0);
    if (code != CURLUE_OK) {
        // These codes mean the part is simply absent. Any other code sets `failed`, which is never
        // cleared here, so the caller can test it once after several calls.
        if (code != CURLUE_NO_USER && code != CURLUE_NO_PASSWORD && code != CURLUE_NO_PORT &&
            code != CURLUE_NO_FRAGMENT && code != CURLUE_NO_QUERY) {
            failed = true;
        }
        return std::nullopt;
    }
    std::string text = value;
    curl_free(value);
    return text;
}

// The character set leaves out "/" and "%", so subfolders and percent escapes are refused.
bool valid_file_segment(const std::string& segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    return std::all_of(segment.begin(), segment.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c == '-'; });
}

bool in_update_folder(const std::string& url, const UpdateServer& server) {
    // The split below must see exactly what was written: the scheme with both
    // slashes and no fragment marker, not even an empty one.
    if (ascii_lowercase(url.substr(0, 8)) != "https://") return false;
    if (url.find('#') != std::string::npos) return false;
    const auto authority_end = url.find_first_of("/?", 8);
    const std::string authority =
        url.substr(8, authority_end == std::string::npos ? std::string::npos : authority_end - 8);
    // The written authority itself is the host or its "www." form, with port
    // 443 or none: nothing for a URL parser to read differently.
    std::string host_part = ascii_lowercase(authority);
    for (const char* port_suffix : {":443", ":"}) {
        const std::string suffix = port_suffix;
        // Both "host:443" and "host:" become "host". The size test makes sure that something
        // remains in front of the suffix.
        if (host_part.size() > suffix.size() &&
            host_part.compare(host_part.size() - suffix.size(), suffix.size(), suffix) == 0) {
            host_part.erase(host_part.size() - suffix.size());
            break;
        }
    }
    // User information would still be in `host_part` here, so "user@host" does not match.
    if (host_part != ascii_lowercase(server.host) && host_part != "www." + ascii_lowercase(server.host)) return false;

    UrlHandle url_handle;
    if (!url_handle.handle) return false;
    // CURLU_PATH_AS_IS keeps dot segments, which would otherwise be resolved away before the path
    // check sees them.
    if (curl_url_set(url_handle.handle, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
        return false;
    bool failed = false;
    const auto scheme = part(url_handle.handle, CURLUPART_SCHEME, failed);
    const auto host = part(url_handle.handle, CURLUPART_HOST, failed);
    const auto port = part(url_handle.handle, CURLUPART_PORT, failed);
    const auto user = part(url_handle.handle, CURLUPART_USER, failed);
    const auto password = part(url_handle.handle, CURLUPART_PASSWORD, failed);
    const auto fragment = part(url_handle.handle, CURLUPART_FRAGMENT, failed);
    const auto path = part(url_handle.handle, CURLUPART_PATH, failed);
    if (failed || !scheme || !host || !path) return false;
    if (ascii_lowercase(*scheme) != "https") return false;
    const std::string wanted = ascii_lowercase(server.host);
    const std::string given = ascii_lowercase(*host);
    if (given != wanted && given != "www." + wanted) return false;
    if (port && *port != "443") return false;
    if (user || password || fragment) return false;
    const std::string folder = UPDATE_FOLDER_PATH;
    // A path shorter than the folder fails this comparison, so the substr below starts within the
    // string.
    if (path->compare(0, folder.size(), folder) != 0) return false;
    return valid_file_segment(path->substr(folder.size()));
}

}  // namespace

std::string untrusted_message(const UpdateServer& server) {
    return "The update must come from the Tarnwick update folder on " + server.host + " using HTTPS.";
}

std::string trusted_url(const std::string& url, const UpdateServer& server) {
    for (const char c : url) {
        // Without the cast, bytes from 128 up would be negative where char is signed and would be
        // refused here.
        if (static_cast<unsigned char>(c) < 33 || c == '\\')
            throw UpdateError("The update address is not valid.");
    }
    if (!in_update_folder(url, server)) throw UpdateError(untrusted_message(server));
    return url;
}

}  // namespace tarnwick
