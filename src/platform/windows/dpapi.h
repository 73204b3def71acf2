#pragma once

// Windows Data Protection (DPAPI) for the current user. The program passes no
// entropy; a caller that does must pass the same bytes to unprotect.

#include <string>
#include <vector>

namespace tarnwick::platform::windows_impl {

// CryptProtectData without description, prompt or flags. Throws
// std::system_error with the Windows error when Windows refuses.
std::vector<unsigned char> dpapi_protect(const std::string& value, const std::string& entropy = {});

// CryptUnprotectData of `blob`. Throws std::system_error when the blob was
// protected for another user or machine, with other entropy, or was changed.
std::string dpapi_unprotect(const std::vector<unsigned char>& blob, const std::string& entropy = {});

}  // namespace tarnwick::platform::windows_impl
