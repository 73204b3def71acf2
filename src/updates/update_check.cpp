/*
 * Fetches the update manifest, checks its size and, when the server has a signing key, its
 * detached signature, and then parses it into a Release. Manifest and signature are two separate
 * requests, both read through the same loop with a size limit and a deadline. The order matters:
 * the raw bytes are verified before the JSON parser sees them. HTTP statuses and network errors
 * from either request end in check_for_update, which turns them into messages for the user.
 */
#include "updates/update_check.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/update_error.h"
#include "updates/manifest_signature.h"
#include "updates/update_http.h"

namespace tarnwick {

namespace {

constexpr auto MANIFEST_READ_LIMIT = std::chrono::seconds(120);
constexpr std::size_t MANIFEST_PIECE = 8192;
// An Ed25519 signature is 64 bytes. A longer body is cut off at 65, so it reaches valid_signature
// with a length that differs from a real signature's.
constexpr std::size_t SIGNATURE_LIMIT = 64;

const char* const NOT_SIGNED =
    "The update list is not signed, so it cannot be trusted. Nothing has been downloaded.";
const char* const BAD_SIGNATURE =
    "The update list's signature is not valid, so it cannot be trusted. Nothing has been downloaded.";

// The nanosecond count gives each check its own address, so a cache that stores by full address
// finds no earlier answer. The text starts with "?", so it may only follow an address without a
// query.
std::string cache_breaker() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "?check=" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// Reads a body of at most `limit` bytes (one more is read to notice a longer one).
std::string read_limited(UpdateResponse& response, std::size_t limit, const CancelFlag& cancel) {
    const auto deadline = std::chrono::steady_clock::now() + MANIFEST_READ_LIMIT;
    std::string body;
    // The loop also runs at exactly `limit` bytes, so the result can be one byte over: with a
    // limit of 64, a 70-byte body comes back as 65 bytes. The caller has to judge the excess by
    // the size.
    while (body.size() <= limit) {
        throw_if_cancelled(cancel);
        // This bounds the body as a whole. The transfer's own low-speed limit catches a stalled
        // connection, but not one that keeps trickling.
        if (std::chrono::steady_clock::now() > deadline)
            throw UpdateError("The update check took too long. Please try again later.");
        const std::string piece = response.read(std::min(MANIFEST_PIECE, limit + 1 - body.size()));
        if (piece.empty()) break;
        body += piece;
    }
    return body;
}

void check_signature(const std::string& manifest, const CancelFlag& cancel, const UpdateServer& server) {
    std::string signature;
    try {
        auto response = open_update(manifest_url(server) + ".sig" + cache_breaker(), cancel, server);
        signature = read_limited(*response, SIGNATURE_LIMIT, cancel);
    } catch (const UpdateHttpStatus& error) {
        // Handled here because check_for_update would report a 404 as a missing service, although
        // the manifest itself was found.
        if (error.status() == 404) throw UpdateError(NOT_SIGNED);
        throw;
    }
    throw_if_cancelled(cancel);
    if (!valid_signature(manifest, signature, server.signing_key)) throw UpdateError(BAD_SIGNATURE);
}

Release fetch_release(const CancelFlag& cancel, const UpdateServer& server) {
    std::string body;
    {
        // The inner scope closes this transfer before check_signature opens the next one.
        auto response = open_update(manifest_url(server) + cache_breaker(), cancel, server);
        body = read_limited(*response, MAX_MANIFEST, cancel);
    }
    throw_if_cancelled(cancel);
    if (body.size() > MAX_MANIFEST) throw UpdateError("The update list is too large.");
    // The signature covers the exact bytes, so nothing is read from them first.
    if (!server.signing_key.empty()) check_signature(body, cancel, server);
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(body);  // skips a UTF-8 byte-order mark; refuses bad UTF-8
    } catch (const nlohmann::json::exception&) {
        throw UpdateError("The server returned an unreadable update list. Please try again later.");
    }
    return parse_manifest(manifest, server);
}

}  // namespace

Release check_for_update(const CancelFlag& cancel, const UpdateProgress& progress,
                         const UpdateServer& server) {
    throw_if_cancelled(cancel);
    progress("Checking for updates.");
    try {
        return fetch_release(cancel, server);
    } catch (const UpdateHttpStatus& error) {
        if (error.status() == 404)
            throw UpdateError("The Tarnwick update service is not available yet. Please try again later.");
        throw UpdateError("The update server could not be reached. Please try again later.");
    } catch (const UpdateNetworkError&) {
        throw UpdateError("Could not check for updates. Check your internet connection and try again.");
    } catch (const std::system_error&) {
        throw UpdateError("Could not check for updates. Check your internet connection and try again.");
    }
}

}  // namespace tarnwick
