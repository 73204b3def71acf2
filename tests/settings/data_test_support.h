#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/data_locations.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

// Points the process's data locations at a fresh temporary folder for the
// life of the object; nothing there exists until a test creates it.
class TempDataLocations {
public:
    TempDataLocations() {
        locations.application_folder = temp / "app";
        locations.portable = false;
        locations.data_folder = temp / "data-home" / "Tarnwick";
        locations.default_output_folder = temp / "home" / "Downloads" / "Tarnwick Outputs";
        locations.preferences_file = locations.data_folder / "settings.json";
        locations.home_folder = temp / "home";
        locations.documents_folder = temp / "home" / "Documents";
        std::filesystem::create_directories(locations.home_folder);
        set_data_locations_for_testing(locations);
    }

    TempDir temp;
    ScopedEnv home{"HOME", (temp / "home").c_str()};
    ScopedEnv data_home{"XDG_DATA_HOME", (temp / "data-home").c_str()};
    ScopedEnv state_home{"XDG_STATE_HOME", (temp / "state-home").c_str()};
    DataLocations locations;
};

}  // namespace tarnwick::testing
