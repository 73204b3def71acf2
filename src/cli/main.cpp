#include <cstdio>
#include <cstdlib>

#include "cli/cli_app.h"
#include "platform/process_protection.h"

int main(int argc, char** argv) {
    // The key is in memory while a command runs; a crash must never put it on disk.
    tarnwick::platform::disable_core_dumps();
    const int code = tarnwick::cli::run(argc, argv);
    // Threads of a cancelled run may still wait on the network; they are not
    // waited for, and static destructors must not run underneath them.
    std::fflush(nullptr);
    std::_Exit(code);
}
