/*
 * Keeps the settings as one JSON object in a file and works out the folders and file names offered
 * for input and output. A save reads the file again, changes one key and writes the whole object
 * back. Reading falls back to an empty object or a default folder, while saving reports failure by
 * throwing. The path helpers look at the disk at the moment of the call and create nothing.
 */
#include "app/data/preferences.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "app/data/data_locations.h"
#include "app/data/file_replace.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tarnwick {
namespace {

bool is_existing_folder(const fs::path& path) {
    // With an error_code the check gives false for a missing or unreadable path instead of
    // throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool name_taken(const fs::path& path) {
    std::error_code error;
    // A dangling link counts as taken: writing through it would create a
    // file elsewhere. An error while checking counts as free, so that the
    // search ends; the download itself refuses to replace a file.
    fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

std::string last_component(const std::string& file_name) {
    // The length 3 keeps the zero byte in the set; without it the string would end before that
    // byte. "mix/a.wav" gives "a.wav", and "mix/" leaves an empty name, which becomes "output".
    size_t start = file_name.find_last_of(std::string("/\\\0", 3));
    std::string name = start == std::string::npos ? file_name : file_name.substr(start + 1);
    if (name.empty() || name == "." || name == "..") return "output";
    return name;
}

// Splits at the last dot; dots at the very start of a name (".profile") do not
// begin an extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
    size_t dot = name.rfind('.');
    // In "..a" the last dot is at 1 and the first other character at 2, so the whole name is the
    // stem. "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot == std::string::npos || name.find_first_not_of('.') > dot) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

ordered_json load_preferences() {
    try {
        std::ifstream in(data_locations().preferences_file, std::ios::binary);
        if (!in) return ordered_json::object();
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return ordered_json::object();
        // Malformed text gives a discarded value, which is_object() rejects along with valid JSON
        // of another kind, such as an array.
        ordered_json value = ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_object()) return value;
    } catch (const std::exception&) {
        // Reading preferences never fails: anything unusable is an empty object.
    }
    return ordered_json::object();
}

void save_preference(const std::string& key, const ordered_json& value) {
    ordered_json preferences = load_preferences();
    preferences[key] = value;
    std::string text;
    try {
        text = preferences.dump(2, ' ', /*ensure_ascii=*/true);
    } catch (const ordered_json::type_error&) {
        // Callers then meet std::system_error here as they do for a failed write. The file has not
        // been touched yet.
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "The setting is not valid UTF-8 text");
    }
    const DataLocations& locations = data_locations();
    // replace_file_content() needs an existing folder, so this comes first.
    fs::create_directories(locations.data_folder);
    replace_file_content(locations.preferences_file, text);
}

fs::path load_output_folder() {
    ordered_json preferences = load_preferences();
    auto found = preferences.find(OUTPUT_FOLDER_KEY);
    if (found != preferences.end() && found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        if (!text.empty()) return fs::path(text);
    }
    return data_locations().default_output_folder;
}

void save_output_folder(const fs::path& folder) {
    save_preference(OUTPUT_FOLDER_KEY, folder.string());
}

fs::path input_start_folder(const fs::path& value) {
    if (!value.empty() && value.is_absolute() && is_existing_folder(value)) return value;
    const DataLocations& locations = data_locations();
    if (is_existing_folder(locations.documents_folder)) return locations.documents_folder;
    return locations.home_folder;
}

fs::path input_start_folder(const std::string& value) {
    return input_start_folder(fs::path(value));
}

fs::path input_start_folder(const ordered_json& value) {
    // Null or any other non-string value takes the path below and ends at the documents or home
    // folder.
    if (value.is_string()) return input_start_folder(value.get_ref<const std::string&>());
    return input_start_folder(fs::path());
}

fs::path safe_output_path(const fs::path& folder, const std::string& file_name) {
    std::string name = last_component(file_name);
    fs::path candidate = folder / name;
    if (!name_taken(candidate)) return candidate;

    auto [stem, extension] = split_extension(name);
    // Counting starts at 2 because the plain name stands for the first: with "a.mp3" and "a
    // (2).mp3" taken, the result is "a (3).mp3".
    for (unsigned long number = 2;; ++number) {
        candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
        if (!name_taken(candidate)) return candidate;
    }
}

}  // namespace tarnwick
