#include "app/self_test.h"

#include <cstdio>

namespace tarnwick {

int run_self_test(int, char**) {
    // The checks of the packaged program are not part of this build yet; say so
    // rather than report a pass that checked nothing.
    std::fputs("Tarnwick self-test: not available in this build; nothing was checked.\n", stderr);
    return 2;
}

}  // namespace tarnwick
