#pragma once

// Writes the call stacks of every thread of the process into an open file: on
// a fatal signal, and once after a delay. What is written is meant for the
// developer; its form is the platform's own.

#include <chrono>

namespace tarnwick::platform {

// Makes a fatal crash (segmentation fault, bus error, abort, illegal
// instruction, floating-point fault) write every thread's stack to `fd`
// before the process ends as it would have. `fd` stays open for the life of
// the process and is never closed here. Call once, from the main thread,
// before other threads matter.
void dump_stacks_on_crash(int fd);

// Starts a background thread that writes every thread's stack to `fd` once,
// `delay` from now, and then ends. It is never disarmed and never stops the
// process.
void dump_stacks_after(int fd, std::chrono::seconds delay);

// True once the delayed dump of dump_stacks_after has been written.
bool delayed_dump_written();

// Writes the calling thread's stack to `fd`. Async-signal-safe once either
// function above has run.
void write_own_stack(int fd);

}  // namespace tarnwick::platform
