#include "platform/linux/file_key_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace tarnwick::platform::linux_impl {
namespace {

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void write_all(int fd, const unsigned char* data, size_t size, const fs::path& path) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno("Could not write " + path.string());
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Creates the folder and its missing parents; a folder made here is private
// to the user, since it will hold a key.
void create_private_folder(const fs::path& folder) {
    if (fs::is_directory(folder)) return;
    fs::create_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw_errno("Could not create " + folder.string());
    }
}

}  // namespace

std::optional<MasterKey> FileKeyStore::load() const {
    Fd fd(::open(key_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        return std::nullopt;
    }
    // Someone widened the mode: narrow it again rather than lose the key.
    if ((info.st_mode & 077) != 0) (void)::fchmod(fd.get(), 0600);

    // One byte more than a key, so that a longer (damaged) file is noticed.
    unsigned char buffer[sizeof(MasterKey) + 1];
    size_t filled = 0;
    while (filled < sizeof buffer) {
        ssize_t got = ::read(fd.get(), buffer + filled, sizeof buffer - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    std::optional<MasterKey> key;
    if (filled == sizeof(MasterKey)) {
        key.emplace();
        std::copy(buffer, buffer + sizeof(MasterKey), key->begin());
    }
    OPENSSL_cleanse(buffer, sizeof buffer);
    return key;
}

MasterKey FileKeyStore::load_or_create() const {
    if (auto key = load()) return *key;

    create_private_folder(key_file_.parent_path());

    MasterKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("The system could not supply random bytes for a new master key.");
    }

    // Write the whole key to a private temporary file first, so that no
    // reader ever sees a partial key, then put it in place.
    std::string temp = (key_file_.parent_path() / (key_file_.filename().string() + ".XXXXXX")).string();
    int raw_fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (raw_fd < 0) throw_errno("Could not create " + key_file_.string());
    try {
        Fd fd(raw_fd);
        write_all(fd.get(), key.data(), key.size(), key_file_);
        if (::fsync(fd.get()) != 0) throw_errno("Could not write " + key_file_.string());
    } catch (...) {
        ::unlink(temp.c_str());
        OPENSSL_cleanse(key.data(), key.size());
        throw;
    }

    // link() fails when a key file appeared meanwhile (another process won the
    // race): that one is used. An existing unusable file is replaced.
    bool exists = ::access(key_file_.c_str(), F_OK) == 0 || errno != ENOENT;
    int placed = exists ? ::rename(temp.c_str(), key_file_.c_str()) : ::link(temp.c_str(), key_file_.c_str());
    int place_error = errno;
    if (!exists || placed != 0) ::unlink(temp.c_str());
    if (placed == 0) return key;

    OPENSSL_cleanse(key.data(), key.size());
    if (place_error == EEXIST) {
        if (auto winner = load()) return *winner;
    }
    errno = place_error;
    throw_errno("Could not write " + key_file_.string());
}

}  // namespace tarnwick::platform::linux_impl
