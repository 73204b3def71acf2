#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// "1 output", "3 outputs", "0 outputs": a count with the noun in the number
// it needs. Pure; any thread.
std::string counted(std::size_t count, std::string_view singular, std::string_view plural);

}  // namespace tarnwick
