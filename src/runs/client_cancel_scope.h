#pragma once

#include "base/cancel_flag.h"
#include "service/auphonic_client.h"

namespace tarnwick {

// Points one of a client's cancel flags at `cancel` for a scope, then
// restores the flag it had: the client outlives the run that lends it one.
template <const CancelFlag* (AuphonicClient::*Get)() const, void (AuphonicClient::*Set)(const CancelFlag*)>
class CancelFlagScope {
public:
    CancelFlagScope(AuphonicClient& client, const CancelFlag& cancel)
        : client_(client), before_((client.*Get)()) {
        (client.*Set)(&cancel);
    }
    ~CancelFlagScope() { (client_.*Set)(before_); }
    CancelFlagScope(const CancelFlagScope&) = delete;
    CancelFlagScope& operator=(const CancelFlagScope&) = delete;

private:
    AuphonicClient& client_;
    const CancelFlag* before_;
};

// Ends the client's transfers and waits on cancel.
using ClientCancelScope = CancelFlagScope<&AuphonicClient::cancel_flag, &AuphonicClient::set_cancel_flag>;
// Ends only the waits before a transfer is tried again (see
// AuphonicClient::set_retry_cancel_flag); a running transfer finishes.
using RetryCancelScope =
    CancelFlagScope<&AuphonicClient::retry_cancel_flag, &AuphonicClient::set_retry_cancel_flag>;

}  // namespace tarnwick
