#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

// The user's preferences: one JSON object in the preferences file of
// data_locations(), read afresh whenever a value is needed and rewritten
// whenever one value changes. The file is written with two spaces per level,
// ASCII only (\u escapes), no newline at the end; members keep their order and
// unknown members are kept.
// Thread: any, but the program calls these on the GUI thread; concurrent saves
// from two threads may lose one of them.
namespace tarnwick {

// Preference keys the program writes.
inline constexpr const char* OUTPUT_FOLDER_KEY = "output_folder";
inline constexpr const char* LAST_INPUT_FOLDER_KEY = "last_input_folder";

// The preferences object, or an empty object when the file is missing,
// unreadable, not UTF-8, not JSON or not an object. Never throws.
nlohmann::ordered_json load_preferences();

// Sets `key` to `value` (rereading the file first, so other members are kept,
// numbers exactly as they were written) and rewrites the file through a link
// and with its permissions kept, creating the data folder (mode 0700) when
// needed. Throws FileError (file_replace.h), whose message is a sentence with
// the operating-system error, when the folder or file cannot be written, and
// std::system_error (illegal byte sequence) when a text is not UTF-8.
void save_preference(const std::string& key, const nlohmann::ordered_json& value);

// The stored outputs folder when it is a non-empty string (whether it exists is
// not checked), else the default outputs folder. Never throws.
std::filesystem::path load_output_folder();

// Stores `folder` as the outputs folder. Throws like save_preference.
void save_output_folder(const std::filesystem::path& folder);

// An existing folder at which a recording chooser opens: `value` when it is a
// non-empty absolute path of an existing folder (given as a JSON string or a
// path), else the Documents folder when it exists, else the home folder.
// Never throws.
std::filesystem::path input_start_folder(const nlohmann::ordered_json& value);
std::filesystem::path input_start_folder(const std::filesystem::path& value);
std::filesystem::path input_start_folder(const std::string& value);
std::filesystem::path input_start_folder(const char* value);

// A local file name for a file named `file_name` by the service: only the
// name's last component counts (slash, backslash and NUL all separate
// components); an empty name, ".", ".." or one ending in a separator becomes
// "output"; a name longer than 255 bytes loses the end of its stem (never
// inside a UTF-8 character), keeping its extension. Never throws except
// std::bad_alloc.
std::string safe_file_name(const std::string& file_name);

// A path inside `folder` at which nothing exists yet, for a file named
// `file_name` by the service, named by safe_file_name. A taken name gets
// " (2)", " (3)"... before its extension, the stem shortened as needed so that
// the number and the extension always fit within 255 bytes. The result is
// always directly inside `folder`. Never throws; existence is checked, not
// reserved.
std::filesystem::path safe_output_path(const std::filesystem::path& folder, const std::string& file_name);

}  // namespace tarnwick
