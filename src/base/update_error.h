#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick {

// A failure of the update path whose message is a whole sentence shown to the
// user unchanged.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

// The user cancelled an update step. Carries no message of its own.
class UpdateCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Update cancelled."; }
};

}  // namespace tarnwick
