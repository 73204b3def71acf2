#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/update_error.h"
#include "fakes/fake_update_server.h"
#include "manifest_samples.h"
#include "support/temp_dir.h"
#include "updates/sha256.h"
#include "updates/update_check.h"
#include "updates/update_server.h"

namespace tarnwick::testing {

inline constexpr char MANIFEST_PATH[] = "/TarnwickUpdates/updates.json";

// The local update server, a client configuration that reaches it under its
// trusted name, and a private temporary folder for downloads.
class UpdateTest : public ::testing::Test {
protected:
    UpdateTest() : fake(dir / "certs"), tmp_env("TMPDIR", (dir / "tmp").c_str()) {
        std::filesystem::create_directories(dir / "tmp");
        server.host = FakeUpdateServer::UPDATE_HOST;
        server.ca_bundle = fake.ca_file().string();
        server.connect_to = fake.connect_to();
        server.timeout_seconds = 5;
    }

    // Collects progress messages from the worker thread.
    UpdateProgress recorder() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex);
            messages.push_back(message);
        };
    }

    // The UpdateError message of `action` ("" when it succeeds; "cancelled" for UpdateCancelled).
    template <typename Action>
    static std::string outcome_of(Action&& action) {
        try {
            action();
            return "";
        } catch (const UpdateError& error) {
            return error.what();
        } catch (const UpdateCancelled&) {
            return "cancelled";
        }
    }

    // Files left under the download root.
    std::vector<std::filesystem::path> files_left() const {
        std::vector<std::filesystem::path> files;
        const auto root = dir / "tmp" / "TarnwickUpdates";
        if (!std::filesystem::exists(root)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        return files;
    }

    static std::string hash_of(const std::string& bytes) {
        Sha256 digest;
        digest.add(bytes.data(), bytes.size());
        return digest.hex();
    }

    TempDir dir;
    FakeUpdateServer fake;
    ScopedEnv tmp_env;
    UpdateServer server;
    CancelFlag cancel;
    std::mutex mutex;
    std::vector<std::string> messages;
};

}  // namespace tarnwick::testing
