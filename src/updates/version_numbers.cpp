/*
 * Parses a dotted version strictly in one pass, refusing signs, spaces and empty groups.
 */
#include "updates/version_numbers.h"

#include "base/update_error.h"

namespace tarnwick {

VersionNumbers version_numbers(const std::string& version) {
    static const std::string INVALID = "The update has an invalid version number.";
    VersionNumbers numbers{0, 0, 0, 0};
    std::size_t group = 0;
    std::size_t digits = 0;
    unsigned value = 0;
    for (const char c : version) {
        if (c == '.') {
            // At group 3 the fourth number is being read, so another dot would start a fifth and
            // write past the array.
            if (digits == 0 || group == 3) throw UpdateError(INVALID);
            numbers[group++] = value;
            digits = 0;
            value = 0;
        } else if (c >= '0' && c <= '9') {
            // Five digits keep the value at 99999 or less, so it cannot overflow before the range
            // check below.
            if (++digits > 5) throw UpdateError(INVALID);
            value = value * 10 + static_cast<unsigned>(c - '0');
        } else {
            throw UpdateError(INVALID);
        }
    }
    // Catches an empty text and a trailing dot, as in "1.2.".
    if (digits == 0) throw UpdateError(INVALID);
    numbers[group] = value;
    for (const unsigned number : numbers) {
        if (number > 65535) throw UpdateError(INVALID);
    }
    return numbers;
}

}  // namespace tarnwick
