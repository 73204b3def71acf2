/*
 * Checks a detached Ed25519 signature with OpenSSL. valid_signature decodes the hexadecimal key,
 * tests both lengths and then verifies the whole message in one call; malformed input or an
 * OpenSSL failure gives false.
 */
#include "updates/manifest_signature.h"

#include <openssl/evp.h>

#include <cctype>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t SIGNATURE_BYTES = 64;

// Reads two digits per byte, in either case: "a7" gives 10 * 16 + 7 = 167. On failure `bytes` may
// hold a partial result, and empty text succeeds with no bytes, so the caller has to test the
// length.
bool decode_hex(const std::string& text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2 != 0) return false;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
        return -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

}  // namespace

bool valid_signature(const std::string& message, const std::string& signature,
                     const std::string& public_key_hex) {
    std::vector<unsigned char> key;
    if (!decode_hex(public_key_hex, key) || key.size() != KEY_BYTES) return false;
    if (signature.size() != SIGNATURE_BYTES) return false;
    EVP_PKEY* public_key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!public_key) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = false;
    // Ed25519 does its own hashing, so the digest argument stays null.
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, public_key) == 1) {
        // Only 1 means a match; 0 and negative results are failures.
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1;
    }
    // Accepts null, so a failed allocation needs no branch of its own.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(public_key);
    return valid;
}

}  // namespace tarnwick
