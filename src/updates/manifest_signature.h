#pragma once

#include <string>

namespace tarnwick {

// Whether `signature` (the 64 raw bytes of a detached Ed25519 signature) was
// made over exactly `message` with the private half of `public_key_hex` (the
// raw 32-byte public key as 64 hexadecimal digits). A malformed key or
// signature is simply not valid. Any thread.
bool valid_signature(const std::string& message, const std::string& signature,
                     const std::string& public_key_hex);

}  // namespace tarnwick
