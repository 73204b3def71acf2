#pragma once

namespace tarnwick {

// True when any argument is exactly "--self-test"; every other argument is
// ignored by the program.
bool wants_self_test(int argc, const char* const* argv);

}  // namespace tarnwick
