#include "app/self_test.h"
#include "app/tarnwick_app.h"
#include "base/command_line.h"
#include "platform/process_protection.h"

int main(int argc, char** argv) {
    // The key is in memory from the first window on; a crash must never put it on disk.
    tarnwick::platform::disable_core_dumps();
    if (tarnwick::wants_self_test(argc, argv)) tarnwick::run_self_test(argc, argv);
    return tarnwick::run_interactive(argc, argv);
}
