/*
 * Turns a parsed update manifest into a Release, or throws UpdateError at the first field that
 * breaks a rule. parse_manifest goes from product and schema to version, message and installer
 * details, filling the Release on the way. The version has to come before the address, because the
 * expected installer file name is built from it.
 */
#include "updates/release.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "base/text_trim.h"
#include "base/update_error.h"
#include "updates/trusted_url.h"
#include "updates/version_numbers.h"

namespace tarnwick {

namespace {

constexpr std::size_t MAX_MESSAGE_CHARACTERS = 20000;

const char* const NOT_A_LIST = "The server file is not a supported Tarnwick update list.";
const char* const BAD_MESSAGE = "The update description is not valid.";
const char* const BAD_INSTALLER =
    "The update installer details are not valid. Remote installation commands are not accepted.";
const char* const BAD_FILENAME = "The installer filename does not match the update version.";
const char* const BAD_CHECKSUM = "The update does not have a valid SHA-256 checksum.";
const char* const BAD_SIZE = "The update does not have a valid download size.";

// Characters, not bytes: the parser has already refused text that is not UTF-8.
std::size_t character_count(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
    // count as one character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// A missing message gives an empty string. The limit applies to the text before trimming, and
// control characters below 32 other than CR, LF and tab are refused.
std::string release_message(const nlohmann::json& manifest) {
    const auto found = manifest.find("message");
    if (found == manifest.end()) return {};
    if (!found->is_string()) throw UpdateError(BAD_MESSAGE);
    const auto& text = found->get_ref<const std::string&>();
    if (character_count(text) > MAX_MESSAGE_CHARACTERS) throw UpdateError(BAD_MESSAGE);
    for (const unsigned char c : text) {
        if (c < 32 && c != '\r' && c != '\n' && c != '\t') throw UpdateError(BAD_MESSAGE);
    }
    return trimmed(text);
}

// Gives the path as written: dot segments are kept and percent escapes stay undecoded. A failure
// gives an empty string, which cannot equal the path parse_manifest expects.
std::string url_path(const std::string& url) {
    std::string path;
    CURLU* handle = curl_url();
    if (!handle) return path;
    char* value = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PATH, &value, 0) == CURLUE_OK) {
        path = value;
        curl_free(value);
    }
    curl_url_cleanup(handle);
    return path;
}

bool is_strict_integer(const nlohmann::json& value) {
    return value.is_number_integer();  // booleans and 1.0 are other types in the parser
}

}  // namespace

std::string Release::filename() const {
    return "TarnwickSetup-" + version + ".exe";
}

Release parse_manifest(const nlohmann::json& manifest) {
    return parse_manifest(manifest, default_update_server());
}

Release parse_manifest(const nlohmann::json& manifest, const UpdateServer& server) {
    if (!manifest.is_object()) throw UpdateError(NOT_A_LIST);
    const auto product = manifest.find("product");
    if (product == manifest.end() || !product->is_string() || *product != "Tarnwick")
        throw UpdateError(NOT_A_LIST);
    const auto schema = manifest.find("schema");
    // The type test matters because the JSON library compares 1.0 equal to 1.
    if (schema == manifest.end() || !is_strict_integer(*schema) || *schema != 1)
        throw UpdateError(NOT_A_LIST);

    Release release;
    const auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string())
        throw UpdateError("The update has an invalid version number.");
    release.version = version->get<std::string>();
    // Called for its check alone; the result is dropped.
    version_numbers(release.version);

    release.message = release_message(manifest);

    const auto installer = manifest.find("installer");
    // The mere presence of "arguments" refuses the manifest, whatever its value.
    if (installer == manifest.end() || !installer->is_object() || installer->contains("arguments"))
        throw UpdateError(BAD_INSTALLER);

    const auto url = installer->find("url");
    if (url == installer->end() || !url->is_string()) throw UpdateError("The update address is not valid.");
    release.url = trusted_url(url->get<std::string>(), server);
    // Version 1.2.3 needs TarnwickSetup-1.2.3.exe directly in the update folder. A query is not
    // part of the path, so it is not compared.
    if (url_path(release.url) != std::string(UPDATE_FOLDER_PATH) + release.filename())
        throw UpdateError(BAD_FILENAME);

    const auto digest = installer->find("sha256");
    if (digest == installer->end() || !digest->is_string()) throw UpdateError(BAD_CHECKSUM);
    std::string sha256 = digest->get<std::string>();
    if (sha256.size() != 64 ||
        !std::all_of(sha256.begin(), sha256.end(), [](unsigned char c) { return std::isxdigit(c); }))
        throw UpdateError(BAD_CHECKSUM);
    // Sha256::hex writes lower case too, so the digests can be compared as plain text.
    release.sha256 = ascii_lowercase(sha256);

    const auto size = installer->find("size");
    if (size == installer->end() || !is_strict_integer(*size)) throw UpdateError(BAD_SIZE);
    // The parser stores non-negative integers as unsigned and negative ones as signed. Reading
    // each in its own type keeps a value above the signed range from wrapping to a negative one.
    if (size->is_number_unsigned()) {
        const auto bytes = size->get<std::uint64_t>();
        if (bytes < 1 || bytes > MAX_INSTALLER) throw UpdateError(BAD_SIZE);
        release.size = bytes;
    } else {
        const auto bytes = size->get<std::int64_t>();
        // The lower bound is tested first, so the cast never sees a negative number.
        if (bytes < 1 || static_cast<std::uint64_t>(bytes) > MAX_INSTALLER) throw UpdateError(BAD_SIZE);
        release.size = static_cast<std::uint64_t>(bytes);
    }
    return release;
}

}  // namespace tarnwick
