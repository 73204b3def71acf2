#include <fcntl.h>

#include "platform/file_open.h"

namespace tarnwick::platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);  // glibc knows "x"
}

int open_write_descriptor(const std::filesystem::path& path, bool append) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
}

}  // namespace tarnwick::platform
