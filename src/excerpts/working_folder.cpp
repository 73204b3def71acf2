/*
 * Creates a randomly named folder in the system's temporary folder and removes it with its
 * contents when the object is destroyed.
 */
#include "excerpts/working_folder.h"

#include <random>

#include "base/auphonic_error.h"

namespace tarnwick {

WorkingFolder::WorkingFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device seed;
    std::mt19937_64 random(seed());
    const char* const DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
    // A folder name already taken gives false without an error and leads to another try, while a
    // real error ends the loop at once.
    for (int attempt = 0; !error && attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 10; ++i) name += DIGITS[random() % 36];
        // create_directory is false for a name already taken, so the folder is ours alone.
        if (std::filesystem::create_directory(base / name, error)) {
            path_ = base / name;
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return;
        }
    }
    throw AuphonicError("The temporary folder for the audition could not be created.");
}

// Runs only for a folder that was made, since a constructor that throws leaves no object to
// destroy.
WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarnwick
