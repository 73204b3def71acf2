/*
 * Computes SHA-256 digests through OpenSSL, either piece by piece with Sha256 or for a whole file
 * with file_hash, which feeds a Sha256 block by block.
 */
#include "updates/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

namespace tarnwick {

struct Sha256::Impl {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    if (!impl_->context || EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char* data, std::size_t size) {
    if (EVP_DigestUpdate(impl_->context, data, size) != 1) throw std::bad_alloc();
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(impl_->context, digest, &length) != 1) throw std::bad_alloc();
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        text += HEX[digest[i] >> 4];
        text += HEX[digest[i] & 15];
    }
    return text;
}

std::string file_hash(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), path.string());
    Sha256 digest;
    std::vector<char> buffer(128 * 1024);
    // A short last read sets the fail state, yet gcount still gives its bytes. A file of 300,000
    // bytes is fed as 131,072, 131,072 and 37,856; an empty file feeds nothing.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (file.gcount() > 0) digest.add(buffer.data(), static_cast<std::size_t>(file.gcount()));
    }
    // Stopping at the end of the file is normal; bad() singles out a read error.
    if (file.bad()) throw std::system_error(EIO, std::generic_category(), path.string());
    return digest.hex();
}

}  // namespace tarnwick
