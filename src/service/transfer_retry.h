#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel_flag.h"
#include "service/service_types.h"
#include "service/transfer_trouble.h"

// How an upload or a download that the network cut off is tried again.
// Window-free.
namespace tarnwick {

// The waits before the second, third and fourth attempt: 65 seconds in all,
// within the two minutes that status reads ride out an outage.
std::vector<std::chrono::milliseconds> default_retry_waits();

// The attempts of one transfer. Each failure for a passing reason is followed
// by the next wait, said once through `notices`; a cancel ends a wait within
// a second. Used by the thread that runs the transfer.
class TransferRetry {
public:
    // `doing` names the transfer in the retry sentence: "uploading take1.wav".
    TransferRetry(std::vector<std::chrono::milliseconds> waits, const CancelFlag* cancel,
                  ProgressCallback notices, std::string doing);

    int attempts() const { return static_cast<int>(waits_.size()) + 1; }

    // An attempt failed with `trouble` (transient): says the retry sentence and
    // waits, then returns true; returns false at once when it was the last
    // attempt. Throws OperationCancelled when the cancel flag ends the wait.
    bool failed(const TransferTrouble& trouble);

    // What the failed attempts add up to: "the connection to Auphonic was lost 4 times".
    std::string gave_up_cause() const;

private:
    std::vector<std::chrono::milliseconds> waits_;
    const CancelFlag* cancel_;
    ProgressCallback notices_;
    std::string doing_;
    int failures_ = 0;
    std::optional<TransferTrouble> last_;
    bool alike_ = true;
};

}  // namespace tarnwick
