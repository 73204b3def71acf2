/*
 * Turns the last four upload and processing times into a limit between 2 and 10, using the ratio
 * of their means.
 */
#include "runs/waiting_limit.h"

#include <algorithm>

namespace tarnwick {

void WaitingLimit::upload_took(Duration time) {
    remember(uploads_, time);
}

void WaitingLimit::processing_took(Duration time) {
    remember(processing_, time);
}

std::size_t WaitingLimit::limit(Duration oldest) const {
    if (uploads_.empty()) return FIRST_WAITING_LIMIT;
    // With no production done yet the mean is zero and `oldest` alone counts.
    const Duration processing = std::max(mean(processing_), oldest);
    // An upload measured as no time at all still took some.
    const Duration upload = std::max(mean(uploads_), Duration(1));
    // The division drops the remainder: 75 s over 10 s gives 7 + 2 = 9, while 95 s gives 11, cut
    // to 10.
    const auto wanted = static_cast<std::size_t>(processing / upload) + 2;
    return std::clamp(wanted, FIRST_WAITING_LIMIT, MAX_WAITING_PRODUCTIONS);
}

WaitingLimit::Duration WaitingLimit::mean(const std::deque<Duration>& times) {
    if (times.empty()) return Duration::zero();
    Duration total = Duration::zero();
    for (const Duration time : times) total += time;
    return total / static_cast<long>(times.size());
}

void WaitingLimit::remember(std::deque<Duration>& times, Duration time) {
    times.push_back(std::max(time, Duration::zero()));
    if (times.size() > REMEMBERED) times.pop_front();
}

}  // namespace tarnwick
