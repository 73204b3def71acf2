#include "app/command_line.h"
#include "app/self_test.h"
#include "app/tarnwick_app.h"

int main(int argc, char** argv) {
    if (tarnwick::wants_self_test(argc, argv)) return tarnwick::run_self_test(argc, argv);
    return tarnwick::run_interactive(argc, argv);
}
