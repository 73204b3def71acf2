#include "platform/speech_output.h"

#include <mutex>
#include <utility>

namespace tarnwick::platform {

namespace {

// The GUI thread installs the factory while workers may read it, hence the lock.
std::mutex& factory_mutex() {
    static std::mutex mutex;
    return mutex;
}

SpeechSelectorFactory& installed_factory() {
    static SpeechSelectorFactory factory;
    return factory;
}

}  // namespace

void set_speech_selector_factory(SpeechSelectorFactory factory) {
    const std::lock_guard lock(factory_mutex());
    installed_factory() = std::move(factory);
}

SpeechSelectorFactory speech_selector_factory() {
    const std::lock_guard lock(factory_mutex());
    return installed_factory();
}

}  // namespace tarnwick::platform
