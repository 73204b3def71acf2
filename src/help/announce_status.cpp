#include "help/announce_status.h"

#include <memory>
#include <string_view>

#include "base/text_trim.h"
#include "platform/speech_output.h"

namespace tarnwick {

namespace {

// The selector belongs to the thread that made it and dies with that thread;
// screen-reader objects must not cross threads.
thread_local std::unique_ptr<platform::SpeechSelector> t_selector;

// This thread's selector, created on first use. A failed creation stores
// nothing, so the next announcement tries again.
platform::SpeechSelector* thread_selector() {
    if (!t_selector) {
        try {
            if (const platform::SpeechSelectorFactory factory = platform::speech_selector_factory()) {
                t_selector = factory();
            }
        } catch (...) {
            t_selector.reset();
        }
    }
    return t_selector.get();
}

}  // namespace

bool output_to_screen_reader(const std::string& message, bool interrupt) noexcept {
    platform::SpeechSelector* selector = thread_selector();
    if (selector == nullptr) return false;

    std::shared_ptr<platform::SpeechOutput> output;
    try {
        output = selector->first_available_output();
        // A system voice is skipped, not used: the program never speaks with a voice of its own.
        if (!output || output->is_system_output()) return false;
    } catch (...) {
        return false;
    }

    bool delivered = false;
    try {
        delivered = output->speak(message, interrupt) != platform::SpeechResult::refused;
    } catch (...) {
    }
    // Braille always gets the text too, whatever happened to speech.
    try {
        if (output->braille(message) != platform::SpeechResult::refused) delivered = true;
    } catch (...) {
    }
    return delivered;
}

bool announce_status(const std::string& message,
                     const std::function<void(const std::string&)>& fallback_notification,
                     bool interrupt) noexcept {
    std::string text;
    try {
        text = trimmed(message);
    } catch (...) {
        return false;  // out of memory: nothing could be presented
    }
    if (text.empty()) return false;
    if (output_to_screen_reader(text, interrupt)) return true;
    try {
        if (fallback_notification) fallback_notification(text);
    } catch (...) {
        // The fallback's own failure is swallowed like every other.
    }
    return true;
}

}  // namespace tarnwick
