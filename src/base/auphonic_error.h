#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick {

// The one error type of the service layer. Its message is a complete English
// sentence that is shown to the user unchanged; it never contains the API key.
class AuphonicError : public std::runtime_error {
public:
    explicit AuphonicError(const std::string& message) : std::runtime_error(message) {}
};

// An AuphonicError after which the same request may succeed a moment later:
// the service could not be reached (connection refused or reset, time-out)
// or answered with a server error (HTTP 5xx). The message is the same as for
// any other failure of that request.
class ServiceUnavailable : public AuphonicError {
public:
    using AuphonicError::AuphonicError;
};

// An AuphonicError after which the same key will keep failing: the service
// refused the API key (HTTP 401 or 403). The message is the same as for any
// other refusal of that request.
class KeyRefused : public AuphonicError {
public:
    using AuphonicError::AuphonicError;
};

}  // namespace tarnwick
