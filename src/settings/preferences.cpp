#include "settings/preferences.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"
#include "platform/file_replace.h"
#include "service/json_limits.h"
#include "settings/data_locations.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tarnwick {
namespace {

bool is_existing_folder(const fs::path& path) {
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

// The longest file name (in bytes) that common file systems accept.
constexpr std::size_t NAME_MAX_BYTES = 255;

std::string last_component(const std::string& file_name) {
    size_t start = file_name.find_last_of(std::string("/\\\0", 3));
    std::string name = start == std::string::npos ? file_name : file_name.substr(start + 1);
    if (name.empty() || name == "." || name == "..") return "output";
    return name;
}

// Splits at the last dot; dots at the very start of a name (".profile") do not
// begin an extension, and neither does a "dot" so far from the end that what
// follows could not be kept whole within the name limit.
std::pair<std::string, std::string> split_extension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') > dot) return {name, ""};
    if (name.size() - dot > NAME_MAX_BYTES / 2) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// `stem` + `suffix`, the stem cut (never inside a UTF-8 character) so that the
// whole fits the name limit.
std::string fitted_name(const std::string& stem, const std::string& suffix) {
    if (stem.size() + suffix.size() <= NAME_MAX_BYTES) return stem + suffix;
    size_t end = NAME_MAX_BYTES - suffix.size();
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    return stem.substr(0, end) + suffix;
}

// The preferences file with every number that the JSON library would not
// write back exactly as it stands (beyond 64 bits, beyond the range of a
// double, or spelt another way, such as 1.50) replaced by a marked string, so
// that members the program does not use survive a save unchanged.
struct ShieldedText {
    std::string text;
    std::string marker;
    std::vector<std::string> numbers;

    std::string placeholder(std::size_t index) const { return marker + std::to_string(index); }
};

// Whether `token` is a number by JSON's grammar:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(const std::string& token) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
        return i > start;
    };
    if (i < token.size() && token[i] == '-') ++i;
    if (i < token.size() && token[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < token.size() && token[i] == '.' && (++i, !digits())) return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == token.size();
}

ShieldedText shield_numbers(const std::string& text) {
    ShieldedText shielded;
    shielded.marker = "\x01tarnwick-number-";
    while (text.find(shielded.marker.substr(1)) != std::string::npos) shielded.marker += '~';
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string) {
            in_string = escaped || c != '"';
            escaped = !escaped && c == '\\';
            shielded.text += c;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            in_string = c == '"';
            shielded.text += c;
            ++i;
            continue;
        }
        const std::size_t end = text.find_first_not_of("+-0123456789.eE", i);
        const std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i += token.size();
        const ordered_json number = ordered_json::parse(token, nullptr, false);
        if (!is_json_number(token) || (!number.is_discarded() && number.dump() == token)) {
            shielded.text += token;
        } else {
            shielded.text += ordered_json(shielded.placeholder(shielded.numbers.size())).dump();
            shielded.numbers.push_back(token);
        }
    }
    return shielded;
}

// The text of the preferences file, or nothing when there is none that can be read.
std::optional<std::string> read_preferences_text() {
    std::ifstream in(data_locations().preferences_file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// The object with the marked strings of shield_numbers still in it; an empty
// object when the text is unusable.
ordered_json parse_shielded(const ShieldedText& shielded) {
    if (!json_nesting_within(shielded.text)) return ordered_json::object();
    ordered_json value = ordered_json::parse(shielded.text, nullptr, /*allow_exceptions=*/false);
    return value.is_object() ? value : ordered_json::object();
}

// Marked strings back to numbers for reading: the closest double, or null
// for one beyond any double.
void restore_for_reading(ordered_json& value, const ShieldedText& shielded, std::size_t depth = 0) {
    if (value.is_string() && !shielded.numbers.empty()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.rfind(shielded.marker, 0) != 0) return;
        const std::size_t index = std::stoul(text.substr(shielded.marker.size()));
        errno = 0;
        const double number = std::strtod(shielded.numbers[index].c_str(), nullptr);
        value = errno == ERANGE && std::isinf(number) ? ordered_json(nullptr) : ordered_json(number);
    } else if ((value.is_object() || value.is_array()) && depth < MAX_JSON_DEPTH) {
        for (auto& member : value) restore_for_reading(member, shielded, depth + 1);
    }
}

}  // namespace

ordered_json load_preferences() {
    try {
        const auto text = read_preferences_text();
        if (!text) return ordered_json::object();
        const ShieldedText shielded = shield_numbers(*text);
        ordered_json value = parse_shielded(shielded);
        restore_for_reading(value, shielded);
        return value;
    } catch (const std::exception&) {
        // Reading preferences never fails: anything unusable is an empty object.
    }
    return ordered_json::object();
}

void save_preference(const std::string& key, const ordered_json& value) {
    ShieldedText shielded;
    try {
        if (const auto text = read_preferences_text()) shielded = shield_numbers(*text);
    } catch (const std::exception&) {
        shielded = ShieldedText{};  // a damaged file counts as empty
    }
    ordered_json preferences = parse_shielded(shielded);
    preferences[key] = value;
    std::string text;
    try {
        text = preferences.dump(2, ' ', /*ensure_ascii=*/true);
    } catch (const ordered_json::type_error&) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "The setting is not valid UTF-8 text");
    }
    for (std::size_t index = 0; index < shielded.numbers.size(); ++index) {
        const std::string quoted = ordered_json(shielded.placeholder(index)).dump(-1, ' ', true);
        if (const auto at = text.find(quoted); at != std::string::npos) {
            text.replace(at, quoted.size(), shielded.numbers[index]);
        }
    }
    const DataLocations& locations = data_locations();
    create_private_folders(locations.data_folder);
    replace_file_content(locations.preferences_file, text, /*keep_mode=*/true);
}

fs::path load_output_folder() {
    ordered_json preferences = load_preferences();
    auto found = preferences.find(OUTPUT_FOLDER_KEY);
    if (found != preferences.end() && found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        if (!text.empty()) return path_from_utf8(text);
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
    return input_start_folder(path_from_utf8(value));
}

fs::path input_start_folder(const ordered_json& value) {
    if (value.is_string()) return input_start_folder(value.get_ref<const std::string&>());
    return input_start_folder(fs::path());
}

std::string safe_file_name(const std::string& file_name) {
    const auto [stem, extension] = split_extension(last_component(file_name));
    return fitted_name(stem, extension);
}

fs::path safe_output_path(const fs::path& folder, const std::string& file_name) {
    fs::path candidate = folder / path_from_utf8(safe_file_name(file_name));
    if (!name_taken(candidate)) return candidate;

    const auto [stem, extension] = split_extension(last_component(file_name));
    for (unsigned long number = 2;; ++number) {
        candidate = folder / path_from_utf8(fitted_name(stem, " (" + std::to_string(number) + ")" + extension));
        if (!name_taken(candidate)) return candidate;
    }
}

}  // namespace tarnwick
