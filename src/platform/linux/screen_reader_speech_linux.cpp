// Linux speech platform: the running screen reader (Orca) presents each
// message through a briefly shown notification, so the user's own voice,
// rate, queue and braille settings apply.
#include <memory>
#include <optional>
#include <string>

#include "platform/announcement_area.h"
#include "platform/screen_reader_detection.h"
#include "platform/screen_reader_speech.h"
#include "platform/speech_output.h"

namespace tarnwick::platform {

namespace {

class NotificationOutput : public SpeechOutput {
public:
    bool is_system_output() override { return false; }

    SpeechResult speak(const std::string& text, bool interrupt) override {
        if (!present_announcement(text, interrupt)) return SpeechResult::refused;
        presented_ = text;
        return SpeechResult::accepted;
    }

    // The screen reader puts a notification on the braille display together
    // with its speech, so text just spoken is already there; showing it again
    // would speak it twice.
    SpeechResult braille(const std::string& text) override {
        if (presented_ && *presented_ == text) return SpeechResult::accepted;
        return speak(text, false);
    }

private:
    std::optional<std::string> presented_;
};

class ScreenReaderSelector : public SpeechSelector {
public:
    std::shared_ptr<SpeechOutput> first_available_output() override {
        if (!screen_reader_running()) return nullptr;
        return std::make_shared<NotificationOutput>();
    }
};

}  // namespace

void install_screen_reader_speech() {
    set_speech_selector_factory([] { return std::make_unique<ScreenReaderSelector>(); });
}

}  // namespace tarnwick::platform
