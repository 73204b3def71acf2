#pragma once

#include <cstdio>
#include <filesystem>

namespace tarnwick::platform {

// std::fopen for a path with any characters the file system allows (on
// Windows the path's UTF-16 form, not the ANSI code page). `mode` is one of
// fopen's binary modes, optionally with "x": create the file only when no file
// of that name exists. Returns nullptr with errno set (EEXIST when an "x"
// open found a file) on failure. Any thread.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace tarnwick::platform

namespace tarnwick::platform {

// Creates or truncates `path` for writing through a C runtime descriptor that
// started programs do not inherit; with `append` every write goes to the end.
// Returns -1 with errno set on failure. Any thread.
int open_write_descriptor(const std::filesystem::path& path, bool append);

}  // namespace tarnwick::platform

namespace tarnwick::platform {

// Renames the file `from` to `to` in the same folder unless a file named `to`
// exists, which is never replaced. Returns false with errno set (EEXIST when
// `to` exists) on failure. Any thread.
bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tarnwick::platform
