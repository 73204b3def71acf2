/*
 * Works out the program's folders from the executable's folder and holds one set of them for the
 * process. The first request fills the set under a mutex, and later requests return the same
 * object unless a test has put in its own.
 */
#include "settings/data_locations.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

std::mutex locations_mutex;
std::optional<DataLocations> process_locations;

}  // namespace

DataLocations compute_data_locations(const fs::path& application_folder) {
    DataLocations locations;
    locations.application_folder = application_folder;
    std::error_code error;
    // With the error argument, a flag that cannot be checked counts as absent instead of throwing.
    locations.portable = fs::is_regular_file(application_folder / "portable.flag", error);
    locations.home_folder = platform::home_folder();
    locations.documents_folder = platform::documents_folder();
    if (locations.portable) {
        locations.data_folder = application_folder / "Data";
        locations.default_output_folder = application_folder / "Recordings";
    } else {
        locations.data_folder = platform::user_data_home() / "Tarnwick";
        locations.default_output_folder = platform::downloads_folder() / "Tarnwick Outputs";
    }
    // Needs data_folder from the branch above: a portable copy in /opt/t gets
    // /opt/t/Data/settings.json.
    locations.preferences_file = locations.data_folder / "settings.json";
    return locations;
}

const DataLocations& data_locations() {
    std::lock_guard lock(locations_mutex);
    if (!process_locations) {
        // If this throws, process_locations stays empty and the next call tries again.
        process_locations = compute_data_locations(platform::executable_path().parent_path());
    }
    return *process_locations;
}

void set_data_locations_for_testing(DataLocations locations) {
    std::lock_guard lock(locations_mutex);
    process_locations = std::move(locations);
}

}  // namespace tarnwick
