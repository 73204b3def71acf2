/*
 * Searches the arguments after the program name, skipping null entries, for the self-test switch.
 */
#include "base/command_line.h"

#include <string_view>

namespace tarnwick {

bool wants_self_test(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::string_view(argv[i]) == "--self-test") return true;
    }
    return false;
}

}  // namespace tarnwick
