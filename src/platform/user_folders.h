#pragma once

#include <filesystem>

// The user's standard folders and the running executable, as the operating
// system names them. Every function reads the environment afresh on each call
// (nothing is cached), so tests can point them at temporary folders.
// Thread: any thread, but the environment must not change during a call.
namespace tarnwick::platform {

// The user's home folder: $HOME when set and not empty, else the password
// database entry. Throws std::system_error when neither gives a folder.
std::filesystem::path home_folder();

// The user's Documents folder (on Linux the XDG user directory
// XDG_DOCUMENTS_DIR, else the home folder + "Documents"). Need not exist.
std::filesystem::path documents_folder();

// The user's Downloads folder (on Linux the XDG user directory
// XDG_DOWNLOAD_DIR, else the home folder + "Downloads"). Need not exist.
std::filesystem::path downloads_folder();

// The root under which an installed program keeps its per-user data (on Linux
// $XDG_DATA_HOME, else the home folder + ".local/share"). Need not exist.
std::filesystem::path user_data_home();

// The root for per-user state that is not data to copy or share (on Linux
// $XDG_STATE_HOME, else the home folder + ".local/state"). Need not exist.
std::filesystem::path user_state_home();

// The absolute path of the running executable, links resolved. Throws
// std::system_error (or std::filesystem::filesystem_error) when it cannot be
// found.
std::filesystem::path executable_path();

}  // namespace tarnwick::platform
