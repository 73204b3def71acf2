/*
 * Counts the failed attempts of one transfer and waits between them on the calling thread. The
 * caller passes each trouble to failed(), tries again while it returns true, and then asks
 * gave_up_cause() for the summary. It must sort out lasting troubles itself, as failed() does not
 * look at `transient`.
 */
#include "service/transfer_retry.h"

#include <thread>
#include <utility>

namespace tarnwick {

std::vector<std::chrono::milliseconds> default_retry_waits() {
    using namespace std::chrono_literals;
    return {5s, 15s, 45s};
}

TransferRetry::TransferRetry(std::vector<std::chrono::milliseconds> waits, const CancelFlag* cancel,
                             ProgressCallback notices, std::string doing)
    : waits_(std::move(waits)), cancel_(cancel), notices_(std::move(notices)), doing_(std::move(doing)) {}

bool TransferRetry::failed(const TransferTrouble& trouble) {
    // Comparing neighbours is enough, since one difference clears the flag for good.
    if (last_ && last_->cause != trouble.cause) alike_ = false;
    last_ = trouble;
    ++failures_;
    if (failures_ >= attempts()) return false;
    // The first failure takes waits_[0] and announces attempt 2. The check above keeps the index
    // in range, even with no waits at all.
    const std::chrono::milliseconds wait = waits_[static_cast<std::size_t>(failures_ - 1)];
    // Rounds up: 1500 ms is said as 2 seconds, 5000 ms as 5.
    const long seconds = static_cast<long>((wait.count() + 999) / 1000);
    if (notices_) notices_(retry_sentence(trouble, doing_, seconds, failures_ + 1, attempts()));
    if (cancel_) {
        if (cancel_->wait_for(wait)) throw OperationCancelled();
    } else {
        std::this_thread::sleep_for(wait);
    }
    return true;
}

std::string TransferRetry::gave_up_cause() const {
    return last_ ? repeated_cause(*last_, alike_, failures_) : std::string();
}

}  // namespace tarnwick
