#pragma once

#include <string>

// The one table from the network library's result codes and the service's
// HTTP statuses to words a user hears: whether the same transfer may succeed
// a moment later, and what happened, in the program's own words. Codes, never
// the library's messages, decide: the message of one TLS library (OpenSSL on
// Linux, Schannel on Windows) differs from another's for the same failure.
// Pure; any thread.
namespace tarnwick {

struct TransferTrouble {
    // The same request may well succeed after a short wait.
    bool transient = false;
    // Opens the retry sentence: "Connection lost" (while uploading take1.wav...).
    std::string event;
    // A clause that ends "Could not upload take1.wav: ..." and takes
    // " {n} times": "the connection to Auphonic was lost".
    std::string cause;
};

// For a libcurl result code (CURLcode) other than CURLE_OK.
TransferTrouble network_trouble(int curl_code);

// A body that ended before the length its reply announced: the connection was lost.
TransferTrouble connection_lost();

// For the HTTP status of a reply that refused a transfer (300 and above);
// `reason` is the reply's reason phrase.
TransferTrouble status_trouble(long status, const std::string& reason);

// "Connection lost while uploading take1.wav. Trying again in 15 seconds
// (attempt 2 of 4)." `wait_seconds` is rounded up by the caller.
std::string retry_sentence(const TransferTrouble& trouble, const std::string& doing, long wait_seconds,
                           int attempt, int attempts);

// "the connection to Auphonic was lost 4 times": the cause of every failed
// attempt when they all had the same one, else a general clause.
std::string repeated_cause(const TransferTrouble& last, bool all_alike, int times);

// The cause as a sentence of its own: "The connection to Auphonic was lost."
std::string cause_sentence(const TransferTrouble& trouble);

}  // namespace tarnwick
