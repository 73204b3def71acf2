/*
 * Sorts libcurl result codes and HTTP statuses into troubles that may pass and troubles that will
 * last, and builds the sentences around them. A passing trouble is one of the shared constants; a
 * lasting one is made on the spot with only a cause. The sentence functions take a trouble from
 * either source and add the counts, waits and punctuation, so the stored texts carry no full stop.
 */
#include "service/transfer_trouble.h"

#include <curl/curl.h>

#include <cctype>

namespace tarnwick {

namespace {

// The event opens a sentence and so starts with a capital, while the cause lands in the middle of
// one. TransferRetry compares causes by their text to decide whether all failures were alike, so
// two constants with the same cause would count as one kind.
const TransferTrouble LOST{true, "Connection lost", "the connection to Auphonic was lost"};
const TransferTrouble UNREACHABLE{true, "Auphonic could not be reached", "Auphonic could not be reached"};
const TransferTrouble NOT_FOUND_NAME{true, "Auphonic's address could not be found",
                                     "Auphonic's address could not be found"};
const TransferTrouble STALLED{true, "The connection stopped responding",
                              "the connection to Auphonic stopped responding"};
const TransferTrouble HANDSHAKE{true, "The secure connection could not be set up",
                                "the secure connection to Auphonic could not be set up"};
const TransferTrouble BUSY{true, "Auphonic was not available", "Auphonic was not available"};
const TransferTrouble TOO_MANY{true, "Auphonic asked Tarnwick to slow down",
                               "Auphonic asked Tarnwick to slow down"};

// The event stays empty because only a retry sentence uses it. A lasting trouble given to
// retry_sentence would yield a sentence that starts with " while".
TransferTrouble lasting(std::string cause) {
    return {false, "", std::move(cause)};
}

}  // namespace

TransferTrouble network_trouble(int curl_code) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NOT_FOUND_NAME;
        case CURLE_COULDNT_CONNECT:
            return UNREACHABLE;
        // Shares its trouble with HTTP status 408, so a timeout here followed by a 408 still
        // counts as the same cause.
        case CURLE_OPERATION_TIMEDOUT:
            return STALLED;
        // OpenSSL and Schannel both end a handshake that the other side cut
        // off (or a reset while it runs) with this code.
        case CURLE_SSL_CONNECT_ERROR:
            return HANDSHAKE;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        // A reused connection closed under a body, which is never sent again here.
        case CURLE_SEND_FAIL_REWIND:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_QUIC_CONNECT_ERROR:
            return LOST;
        // Certificate failures are lasting: another attempt would meet the same certificate or the
        // same local files, so waiting would only delay the message.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            return lasting(
                "the server's certificate could not be verified, so the connection was not trusted");
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return lasting("a secure connection could not be made");
        case CURLE_OUT_OF_MEMORY:
            return lasting("there was not enough memory");
        case CURLE_TOO_MANY_REDIRECTS:
            return lasting("the server sent the request on too many times");
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return lasting("the address is not valid");
        case CURLE_WRITE_ERROR:
            return lasting("the received data could not be written");
        // Both codes arise on this side, from reading the data to send or from a callback that
        // ended the transfer, and not from the network.
        case CURLE_READ_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            return lasting("the transfer was stopped");
        case CURLE_FILESIZE_EXCEEDED:
            return lasting("the reply was larger than allowed");
        // The number is kept in the text so that an unlisted code can still be looked up: code 9
        // ends in "(error 9)". Such a code is not retried until it gets a case of its own.
        default:
            return lasting("the network connection failed (error " + std::to_string(curl_code) + ")");
    }
}

TransferTrouble connection_lost() {
    return LOST;
}

// 429 and 408 are the only statuses below 500 that are worth another attempt. From 500 up all are
// taken as passing, so 503 gives BUSY, while 404 with the reason "Not Found" gives the lasting
// "the server answered 404 Not Found".
TransferTrouble status_trouble(long status, const std::string& reason) {
    if (status == 429) return TOO_MANY;
    if (status == 408) return STALLED;
    if (status >= 500) return BUSY;
    if (status == 401) return lasting("Auphonic did not accept the API key");
    if (status == 403) return lasting("Auphonic refused access");
    return lasting("the server answered " + std::to_string(status) + " " + reason);
}

std::string retry_sentence(const TransferTrouble& trouble, const std::string& doing, long wait_seconds,
                           int attempt, int attempts) {
    return trouble.event + " while " + doing + ". Trying again in " + std::to_string(wait_seconds) +
           (wait_seconds == 1 ? " second" : " seconds") + " (attempt " + std::to_string(attempt) + " of " +
           std::to_string(attempts) + ").";
}

// The count is joined to the end of the clause, so a cause must read well before " once" or " 4
// times". With mixed causes `last` is ignored, as naming it would blame every failure on the final
// one.
std::string repeated_cause(const TransferTrouble& last, bool all_alike, int times) {
    const std::string count = times == 1 ? " once" : " " + std::to_string(times) + " times";
    return (all_alike ? last.cause : std::string("the connection to Auphonic failed")) + count;
}

std::string cause_sentence(const TransferTrouble& trouble) {
    std::string text = trouble.cause;
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

}  // namespace tarnwick
