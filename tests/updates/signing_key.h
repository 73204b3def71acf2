#pragma once

#include <openssl/evp.h>

#include <string>

namespace tarnwick::testing {

// An Ed25519 key pair made for the test, with its public half in hex.
struct SigningKey {
    EVP_PKEY* key = nullptr;
    std::string public_hex;

    SigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        unsigned char raw[32];
        std::size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &length);
        static constexpr char HEX[] = "0123456789abcdef";
        for (unsigned char c : raw) public_hex += {HEX[c >> 4], HEX[c & 15]};
    }
    ~SigningKey() { EVP_PKEY_free(key); }

    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }
};

}  // namespace tarnwick::testing
