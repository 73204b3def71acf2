// fopen with wide paths and exclusive creation. The msvcrt that mingw-w64
// links knows no "x" mode, so an exclusive open creates the file with
// CreateFileW(CREATE_NEW) and hands the handle to the C runtime.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_open.h"

namespace tarnwick::platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::string plain;
    bool exclusive = false;
    for (const char* c = mode; *c; ++c) {
        if (*c == 'x')
            exclusive = true;
        else
            plain += *c;
    }
    const std::wstring wide_mode(plain.begin(), plain.end());
    if (!exclusive) return _wfopen(path.c_str(), wide_mode.c_str());

    const bool reads = plain.find('+') != std::string::npos;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | (reads ? GENERIC_READ : 0), FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
                : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                            : EIO;
        return nullptr;
    }
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), (reads ? _O_RDWR : _O_WRONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _wfdopen(fd, wide_mode.c_str());
    if (!file) _close(fd);
    return file;
}

int open_write_descriptor(const std::filesystem::path& path, bool append) {
    return _wopen(path.c_str(),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : 0),
                  _S_IREAD | _S_IWRITE);
}

bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing name makes it fail.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
            : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                        : EIO;
    return false;
}

}  // namespace tarnwick::platform
