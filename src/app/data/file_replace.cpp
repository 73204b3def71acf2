/*
 * Writes the bytes to a temporary copy, flushes it and renames it into place. On a failure after
 * the copy exists, the copy is removed and the first error number is thrown.
 */
#include "app/data/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tarnwick {

void replace_file_content(const std::filesystem::path& file, std::string_view content) {
    auto fail = [&file](int error) {
        throw std::system_error(error, std::generic_category(), "Could not write " + file.string());
    };

    // mkostemp() fills in the six X characters in place, so `temp` then holds the real name for
    // unlink() and rename().
    std::string temp = file.string() + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail(errno);

    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Saved first, because close() and unlink() may change errno.
            int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            fail(error);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        fail(error);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        fail(error);
    }
}

}  // namespace tarnwick
