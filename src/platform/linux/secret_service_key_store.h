#pragma once

#include <chrono>
#include <optional>

#include "platform/key_protection.h"

// The master key's place in the user's Secret Service (GNOME Keyring, KWallet
// and others, reached through libsecret). Secret Service calls can hang (a
// locked keyring waiting for a prompt, a stuck daemon), so every call gives up
// after its time-out and reports that the service did not answer.
// Thread: any thread; each call runs its own private GLib main context.
namespace tarnwick::platform::linux_impl {

struct SecretServiceLookup {
    bool answered = false;         // false: no Secret Service, an error, or the time-out
    std::optional<MasterKey> key;  // set when answered and a usable key is stored
};

class SecretServiceKeyStore {
public:
    explicit SecretServiceKeyStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    // Looks the master key up. Never throws.
    SecretServiceLookup lookup() const;

    // Stores `key` in the default collection, replacing an earlier one.
    // Returns false when the service did not accept it in time, or when the
    // default collection is missing or locked: storing there would make the
    // service show a password prompt that outlasts any reasonable time-out,
    // so the caller's fallback is used instead. Never throws.
    bool store(const MasterKey& key) const;

private:
    bool default_collection_unlocked() const;

    std::chrono::milliseconds timeout_;
};

}  // namespace tarnwick::platform::linux_impl
