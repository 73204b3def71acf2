#include "settings/base64.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarnwick {
namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64_encode(const std::vector<unsigned char>& data) {
    std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock adds a NUL
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                 static_cast<int>(data.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<unsigned char> base64_decode(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (in_alphabet(c) || c == '=') kept += c;
    }
    auto malformed = [] { return std::invalid_argument("The text is not valid Base64."); };
    if (kept.size() % 4 != 0) throw malformed();

    // "=" may only fill up the last group, with one or two of them.
    size_t padding = 0;
    while (padding < kept.size() && kept[kept.size() - 1 - padding] == '=') ++padding;
    if (padding > 2 || kept.find('=') < kept.size() - padding) throw malformed();

    std::vector<unsigned char> data(kept.size() / 4 * 3);
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off after.
    int length = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(kept.data()),
                                 static_cast<int>(kept.size()));
    if (length < 0) throw malformed();
    data.resize(static_cast<size_t>(length) - padding);
    return data;
}

}  // namespace tarnwick
