#pragma once

namespace tarnwick {

// The self-test mode: builds the main window without network activity,
// checks what the screen-reader support and the packaged program depend on,
// and ends the process with 0 (passed), 1 (a check failed) or 2 (the
// self-test could not run). With TARNWICK_SELF_TEST_LOG set it writes a trace
// file (the value + ".trace") and, on an error, the diagnostic file named by
// the value. Never returns.
[[noreturn]] void run_self_test(int argc, char** argv);

// The self-test proper on an initialised toolkit: creates the application,
// makes the checks and closes the application again. Returns 0, 1 or 2.
int self_test();

}  // namespace tarnwick
