#pragma once

// Protection of the process's memory, which holds the API key in the clear
// while the program runs.
// Thread: call once, first thing in main, before other threads start.
namespace tarnwick::platform {

// Keeps the process from ever writing a core dump (and, on Linux, from being
// attached to by other processes of the same user), so that a crash cannot
// put the key on disk. Never throws; a setting the system refuses is skipped.
void disable_core_dumps();

// Whether a crash of this process could write a core dump now.
bool core_dumps_possible();

}  // namespace tarnwick::platform
