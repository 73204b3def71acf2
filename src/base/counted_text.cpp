/*
 * Puts a number before its noun; exactly 1 takes the singular.
 */
#include "base/counted_text.h"

namespace tarnwick {

std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace tarnwick
