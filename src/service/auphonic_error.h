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

}  // namespace tarnwick
