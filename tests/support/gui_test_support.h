#pragma once

#include <chrono>
#include <functional>

namespace tarnwick::testing {

// Runs the toolkit's event loop until `done` is true or the time runs out;
// returns the last value of `done`. GUI thread only.
bool pump_events_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Processes pending events for a short while (layout, idle and call-after work).
void pump_events(std::chrono::milliseconds duration = std::chrono::milliseconds(100));

}  // namespace tarnwick::testing
