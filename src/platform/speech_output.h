#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarnwick::platform {

// What a screen reader answered to one call: an explicit refusal, or anything
// else (accepted, or no answer given), which counts as delivered.
enum class SpeechResult { refused, accepted };

// One running screen reader (or a system voice) that can present text.
// Every call may throw; callers swallow the failure.
class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // True when this output is a system speech voice rather than a screen reader.
    virtual bool is_system_output() = 0;
    virtual SpeechResult speak(const std::string& text, bool interrupt) = 0;
    virtual SpeechResult braille(const std::string& text) = 0;
};

// Knows the supported screen readers; asked again for every announcement so a
// screen reader started or stopped mid-run is noticed. One per thread, never
// shared between threads. Calls may throw.
class SpeechSelector {
public:
    virtual ~SpeechSelector() = default;
    // The first running screen reader's output, or nullptr when none runs.
    virtual std::shared_ptr<SpeechOutput> first_available_output() = 0;
};

// Creates a selector; may throw when the platform cannot provide one.
using SpeechSelectorFactory = std::function<std::unique_ptr<SpeechSelector>()>;

// The factory every thread uses to make its selector. The GUI installs the
// operating system's implementation at start; tests install scripted ones.
// Setting it drops no existing per-thread selector.
void set_speech_selector_factory(SpeechSelectorFactory factory);
SpeechSelectorFactory speech_selector_factory();

}  // namespace tarnwick::platform
