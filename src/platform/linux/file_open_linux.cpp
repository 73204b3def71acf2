#include "platform/file_open.h"

namespace tarnwick::platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);  // glibc knows "x"
}

}  // namespace tarnwick::platform
