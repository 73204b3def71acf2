#pragma once

// Whether a screen reader runs for this user, asked afresh on every call so
// that one started or stopped mid-run is noticed. Any thread; never throws.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace tarnwick::platform {

#if !defined(_WIN32)
// AT-SPI's answer: the ScreenReaderEnabled property of org.a11y.Status on the
// session bus's accessibility service. Nothing when there is no bus, no such
// service, or no answer within `timeout`; never starts the service.
std::optional<bool> atspi_screen_reader_enabled(std::chrono::milliseconds timeout);

// True when a process of user `uid` named "orca" exists under `proc_root`.
bool orca_process_running(uid_t uid, const std::filesystem::path& proc_root = "/proc");
#endif

// Linux: either of the above for the current user, with a short time-out.
// Windows: the system's screen-reader flag (SPI_GETSCREENREADER), which
// screen readers set while they run.
bool screen_reader_running();

}  // namespace tarnwick::platform
