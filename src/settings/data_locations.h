#pragma once

#include <filesystem>

// Where the program keeps its files. An installed copy keeps its data in the
// user's data folder; a portable copy (a regular file "portable.flag" beside
// the executable) keeps everything beside its executable, so the two never
// share preferences or the saved key.
namespace tarnwick {

struct DataLocations {
    std::filesystem::path application_folder;  // folder of the running executable, absolute, links resolved
    bool portable = false;
    std::filesystem::path data_folder;            // preferences and key file; created on first write
    std::filesystem::path default_output_folder;  // downloads when no outputs folder is chosen
    std::filesystem::path preferences_file;       // data_folder / "settings.json"
    std::filesystem::path home_folder;
    std::filesystem::path documents_folder;  // where recording choosers open by default; may not exist
};

// The locations for a program whose executable lies in `application_folder`.
// Reads the portable flag and the user's folders from the environment; creates
// nothing. Throws std::system_error when the home folder is unknown.
// Thread: any.
DataLocations compute_data_locations(const std::filesystem::path& application_folder);

// The process's locations, worked out on first use from the running
// executable's folder and fixed for the rest of the run. Throws like
// compute_data_locations on first use only if the folders cannot be found.
// Thread: any; the reference stays valid for the life of the process (unless a
// test replaces the locations).
const DataLocations& data_locations();

// Replaces the process's locations, so tests can point everything at a
// temporary folder. Not for use while other threads read the locations.
void set_data_locations_for_testing(DataLocations locations);

}  // namespace tarnwick
