#pragma once

namespace tarnwick {

// Runs the packaged program's self-check and returns the process exit code:
// 0 passed, 1 a check failed, 2 the self-test could not run.
int run_self_test(int argc, char** argv);

}  // namespace tarnwick
