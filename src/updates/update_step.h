#pragma once

#include <any>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/cancel_flag.h"
#include "updates/update_check.h"

namespace tarnwick {

// The state one update step (a check or a download) shares between its
// worker thread and the GUI thread of its progress dialog. The lock makes
// finishing and cancelling exclusive: a Download that is finished at the
// moment the user cancels is discarded exactly once, by whichever side comes
// second, and is never handed over. Thread-safe; held through a shared
// pointer because the worker may outlive the dialog.
class UpdateStep {
public:
    using Operation = std::function<std::any(const CancelFlag&, const UpdateProgress&)>;
    // Throws away a result that will not be used; by default discards a Download.
    using Discard = std::function<void(std::any&)>;

    explicit UpdateStep(Operation operation, Discard discard = discard_download);

    // Worker thread: runs the operation once, queueing its progress messages;
    // then keeps its result or failure and queues the end mark, unless the
    // user cancelled before it returned, when the result is thrown away and
    // no end mark follows.
    void run();

    // GUI thread: sets the cancel flag and throws away a result already kept.
    void stop();

    // GUI thread: every waiting entry in order; an empty entry is the end mark.
    std::deque<std::optional<std::string>> take_messages();

    // Read after the end mark.
    std::optional<std::any> result() const;
    std::exception_ptr error() const;
    const CancelFlag& cancelled() const { return cancelled_; }

    static void discard_download(std::any& result);

private:
    void put(std::optional<std::string> entry);

    Operation operation_;
    Discard discard_;
    CancelFlag cancelled_;
    mutable std::mutex lock_;  // result_, error_ against the race of finishing and cancelling
    std::optional<std::any> result_;
    std::exception_ptr error_;
    std::mutex messages_lock_;
    std::deque<std::optional<std::string>> messages_;
};

}  // namespace tarnwick
