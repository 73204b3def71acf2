#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "fakes/fake_auphonic.h"
#include "service/auphonic_client.h"
#include "support/temp_dir.h"

namespace tarnwick {

inline constexpr char TEST_KEY[] = "test-key-5f2c9a";
inline constexpr std::chrono::milliseconds RETRY_WAIT{20};

// A client talking to a fresh local test service over HTTPS.
class ClientTest : public ::testing::Test {
protected:
    ClientTest() : service(dir / "certs") {}

    // Its transfers are tried again after RETRY_WAIT instead of seconds.
    std::unique_ptr<AuphonicClient> make_client(int timeout = 5) {
        auto client = std::make_unique<AuphonicClient>(
            TEST_KEY, timeout, ServiceEndpoint{service.api_base(), service.ca_file().string()});
        client->set_retry_waits({RETRY_WAIT, RETRY_WAIT, RETRY_WAIT});
        return client;
    }

    std::filesystem::path write_file(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The message of the AuphonicError that `action` throws ("" when none).
    template <typename Action>
    static std::string error_of(Action&& action) {
        try {
            action();
        } catch (const AuphonicError& error) {
            return error.what();
        }
        return "";
    }

    testing::TempDir dir;
    testing::FakeAuphonic service;
};

}  // namespace tarnwick
