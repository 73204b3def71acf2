#pragma once

#include <string>
#include <string_view>
#include <vector>

// Standard Base64 (alphabet with "+" and "/", "=" padding, no line breaks).
// Thread: any.
namespace tarnwick {

std::string base64_encode(const std::vector<unsigned char>& data);

// Decodes `text`, skipping every character outside the alphabet and "=" (line
// breaks, spaces). Throws std::invalid_argument when what remains is not
// whole, correctly padded Base64.
std::vector<unsigned char> base64_decode(std::string_view text);

}  // namespace tarnwick
