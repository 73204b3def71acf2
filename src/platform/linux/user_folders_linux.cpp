#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace {

// An XDG base-directory variable counts only when it holds an absolute path;
// the XDG rules say relative values are invalid and must be ignored.
std::optional<fs::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path config_home() {
    if (auto path = absolute_env("XDG_CONFIG_HOME")) return *path;
    return home_folder() / ".config";
}

// Reads one entry of user-dirs.dirs, the file that xdg-user-dirs-update writes
// as shell assignments: NAME="$HOME/folder" or NAME="/absolute/folder", with
// backslash escapes. The last assignment wins, as it would in a shell.
std::optional<fs::path> user_dirs_entry(const std::string& name) {
    std::ifstream in(config_home() / "user-dirs.dirs");
    if (!in) return std::nullopt;
    std::optional<fs::path> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view rest(line);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.starts_with(name)) continue;
        rest.remove_prefix(name.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.starts_with('=')) continue;
        rest.remove_prefix(1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.starts_with('"')) continue;
        rest.remove_prefix(1);

        bool relative_to_home = false;
        if (rest.starts_with("$HOME")) {
            std::string_view after = rest.substr(5);
            if (after.empty() || after.front() == '/' || after.front() == '"') {
                relative_to_home = true;
                rest = after;
            }
        }
        if (!relative_to_home && !rest.starts_with('/')) continue;

        std::string value;
        bool closed = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            char c = rest[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\' && i + 1 < rest.size()) c = rest[++i];
            value += c;
        }
        if (!closed) continue;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        if (relative_to_home) {
            std::string_view tail(value);
            while (tail.starts_with('/')) tail.remove_prefix(1);
            found = tail.empty() ? home_folder() : home_folder() / fs::path(tail);
        } else {
            found = fs::path(value);
        }
    }
    return found;
}

// An XDG user directory: the environment variable when it holds an absolute
// path (an explicit choice for this process), else user-dirs.dirs, else the
// conventional folder in the home folder.
fs::path user_dir(const std::string& name, const char* fallback) {
    if (auto path = absolute_env(name.c_str())) return *path;
    if (auto path = user_dirs_entry(name)) return *path;
    return home_folder() / fallback;
}

}  // namespace

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (error == 0 && result && result->pw_dir && *result->pw_dir) return fs::path(result->pw_dir);
    throw std::system_error(error ? error : ENOENT, std::generic_category(),
                            "The home folder of the current user is not known");
}

fs::path documents_folder() {
    return user_dir("XDG_DOCUMENTS_DIR", "Documents");
}

fs::path downloads_folder() {
    return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
}

fs::path user_data_home() {
    if (auto path = absolute_env("XDG_DATA_HOME")) return *path;
    return home_folder() / ".local" / "share";
}

fs::path user_state_home() {
    if (auto path = absolute_env("XDG_STATE_HOME")) return *path;
    return home_folder() / ".local" / "state";
}

fs::path executable_path() {
    return fs::canonical("/proc/self/exe");
}

}  // namespace tarnwick::platform
