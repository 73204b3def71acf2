// The version resource of an executable as Windows itself reads it.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include "platform/version_record.h"

namespace tarnwick::platform {

std::optional<std::string> read_version_record(const std::filesystem::path& file) {
    const std::wstring name = file.wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    // Windows copies the VS_VERSIONINFO block to the start of the buffer and
    // may use room after it for its own conversions; the block's own length
    // field says where it ends, and the reader stops there.
    std::string bytes(size, '\0');
    if (!GetFileVersionInfoW(name.c_str(), 0, size, bytes.data())) return std::nullopt;
    return bytes;
}

}  // namespace tarnwick::platform
