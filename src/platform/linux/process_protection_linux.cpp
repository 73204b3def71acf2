/*
 * Asks the kernel for no core dumps, through a zero size limit and a cleared dumpable flag, and
 * reports them possible unless both are confirmed.
 */
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/process_protection.h"

namespace tarnwick::platform {

void disable_core_dumps() {
    const rlimit none{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool core_dumps_possible() {
    rlimit limit{};
    const bool limited = ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0;
    return !limited || ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}

}  // namespace tarnwick::platform
