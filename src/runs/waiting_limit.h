#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

// How many productions of a batch may wait at the service at once (started,
// not yet seen done), learnt from the batch itself. Pure, window-free; the
// caller passes every time in and keeps it under its own lock.
namespace tarnwick {

// The ceiling, whatever the measurements say. Every production waiting at
// the service is already committed (its credits are spent once it is done),
// a cancel has that many to stop, and the service works on a user's
// productions side by side with everyone else's. The service's API
// documentation names no limit of its own on productions processing at once;
// ten keep the uplink busy while processing takes up to eight uploads, which
// covers a fast connection, and no more than that is asked of the account.
inline constexpr std::size_t MAX_WAITING_PRODUCTIONS = 10;

// Before a production of the batch has been seen to take its time: one
// processes while the next uploads.
inline constexpr std::size_t FIRST_WAITING_LIMIT = 2;

class WaitingLimit {
public:
    using Duration = std::chrono::steady_clock::duration;

    // One file took `time` from its creation to its start.
    void upload_took(Duration time);
    // One production was seen done `time` after its start.
    void processing_took(Duration time);

    // The limit now. `oldest` is how long the production that has waited
    // longest of those still at the service has waited so far (zero when
    // none waits): processing takes at least that long, which lets the limit
    // grow before any production is done.
    //
    // While one file uploads, every production started within the last
    // processing time is still at the service: processing / upload of them
    // plus the newest. One place more lets the next upload start at once, so
    // the uplink never idles for lack of room.
    std::size_t limit(Duration oldest = Duration::zero()) const;

private:
    // The last few of each: a batch's files may change in length as it goes.
    static constexpr std::size_t REMEMBERED = 4;

    static Duration mean(const std::deque<Duration>& times);
    static void remember(std::deque<Duration>& times, Duration time);

    std::deque<Duration> uploads_;
    std::deque<Duration> processing_;
};

}  // namespace tarnwick
