#pragma once

// The Windows installer's identity; scripts/windows/tarnwick.iss uses the same AppId.

namespace tarnwick::platform::windows_impl {

// Inno Setup registers the copy it installs for the current user under this
// key of HKEY_CURRENT_USER: the AppId in braces followed by "_is1".
inline constexpr const char* UNINSTALL_KEY =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{8721AF39-4F6E-465D-86C4-8BAE74C704DA}_is1";

}  // namespace tarnwick::platform::windows_impl
