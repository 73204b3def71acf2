#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runs/journal.h"
#include "service/auphonic_client.h"
#include "service/preset_record.h"
#include "service/transfer_retry.h"

namespace tarnwick {

// What several sections share for the whole run: the key, the folders, the
// loaded presets and the production whose outputs are listed. Owned by the
// main window and handed to the sections through their host; never written
// to disk as a whole. GUI thread only.
struct Session {
    std::optional<std::string> api_key;
    // Where finished files are downloaded.
    std::filesystem::path output_folder;
    // Where every recording chooser starts.
    std::filesystem::path input_folder;

    // The account's presets as last loaded, split by kind.
    std::vector<PresetRecord> single_presets;
    std::vector<PresetRecord> multi_presets;
    // Counts preset loads, so that a quiet start-up load can tell whether a
    // newer one began after it.
    int preset_load_generation = 0;

    // The production shown in the outputs area and its downloadable outputs.
    std::optional<nlohmann::json> current_production;
    std::optional<std::string> outputs_production_uuid;
    std::vector<nlohmann::json> outputs;

    // Where clients connect: the build's service address unless a test or a
    // development run points elsewhere.
    ServiceEndpoint service_endpoint;
    // One of the ten waits between status polls of a running production;
    // tests shorten it.
    std::chrono::milliseconds poll_wait_step{1000};
    // The waits before a cut transfer is tried again; tests shorten them.
    std::vector<std::chrono::milliseconds> retry_waits = default_retry_waits();

    // The productions started and not finished with, kept across runs of the
    // program; null keeps nothing (tests that do not look at it).
    std::shared_ptr<Journal> journal;
};

}  // namespace tarnwick
