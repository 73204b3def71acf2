/*
 * Checks how status messages are delivered by speech and braille, and when the caller's fallback
 * receives them instead. A factory installed for each test hands out scripted selectors, which
 * hand out scripted outputs; all of them read their behaviour from one `Script` and record their
 * calls in it. A test sets the script, announces on a fresh thread, and inspects the records once
 * that thread has been joined. The script's mutex covers the calls made by the fakes, while the
 * tests' own reads and writes rely on no announcement running at that moment.
 */
#include "help/announce_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/speech_output.h"

namespace tarnwick {
namespace {

using platform::SpeechResult;

enum class Reply { accepted, refused, throws };
// The failures sit at different depths: `choice_throws` and `nothing` act while an output is being
// chosen, so no output exists, whereas `system_voice` and `system_check_throws` act on an output
// already handed out.
enum class Available { screen_reader, system_voice, system_check_throws, nothing, choice_throws };

// What the scripted speech platform does, and what it was asked. Shared by
// every selector the factory makes, on any thread.
struct Script {
    std::mutex mutex;
    Available available = Available::screen_reader;
    Reply speak = Reply::accepted;
    Reply braille = Reply::accepted;
    // Counts down by one per failed creation, so 1 means the first attempt fails and the second
    // succeeds.
    int failed_creations_left = 0;
    bool creation_gives_null = false;  // fail by returning no selector rather than by throwing
    int creation_attempts = 0;
    // Incremented before the script decides the outcome, so choices that throw or find nothing
    // count too.
    int output_choices = 0;
    std::vector<std::pair<std::string, bool>> spoken;  // text, interrupt
    std::vector<std::string> brailled;
};

// Runs while the calling output holds the script's lock; an exception releases it through the lock
// guard.
SpeechResult reply(Reply r) {
    if (r == Reply::throws) throw std::runtime_error("speech platform failure");
    return r == Reply::refused ? SpeechResult::refused : SpeechResult::accepted;
}

class ScriptedOutput : public platform::SpeechOutput {
public:
    explicit ScriptedOutput(Script& script) : script_(script) {}
    bool is_system_output() override {
        const std::lock_guard lock(script_.mutex);
        if (script_.available == Available::system_check_throws) throw std::runtime_error("no answer");
        return script_.available == Available::system_voice;
    }
    SpeechResult speak(const std::string& text, bool interrupt) override {
        const std::lock_guard lock(script_.mutex);
        // Recorded before the reply is worked out, so refused and throwing calls count as well.
        // The decision table relies on this: `BothFail` still expects one speech call and one
        // braille call.
        script_.spoken.emplace_back(text, interrupt);
        return reply(script_.speak);
    }
    SpeechResult braille(const std::string& text) override {
        const std::lock_guard lock(script_.mutex);
        script_.brailled.push_back(text);
        return reply(script_.braille);
    }

private:
    Script& script_;
};

// Holds only a reference to the script, so a selector must not be used after the fixture that owns
// the script is gone.
class ScriptedSelector : public platform::SpeechSelector {
public:
    explicit ScriptedSelector(Script& script) : script_(script) {}
    std::shared_ptr<platform::SpeechOutput> first_available_output() override {
        const std::lock_guard lock(script_.mutex);
        ++script_.output_choices;
        if (script_.available == Available::choice_throws) throw std::runtime_error("selector failure");
        if (script_.available == Available::nothing) return nullptr;
        // A new output is made for each choice, but its answers come from the script at the time
        // of each call, so a test can change them between announcements.
        return std::make_shared<ScriptedOutput>(script_);
    }

private:
    Script& script_;
};

// Each test announces on a thread of its own, so that it starts without a
// selector whatever earlier tests did.
template <class Body>
void on_new_thread(Body body) {
    // Joining before returning keeps the locals that `body` captures by reference alive, and makes
    // its results visible to the test. An exception leaving `body` would end the whole program, so
    // these tests also require that announcing doesn't throw.
    std::thread thread(body);
    thread.join();
}

class AnnounceStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory captures the fixture, so TearDown must remove it before the fixture is
        // destroyed.
        platform::set_speech_selector_factory([this]() -> std::unique_ptr<platform::SpeechSelector> {
            const std::lock_guard lock(script.mutex);
            // Counted before any scripted failure, so the total covers attempts that gave no
            // selector.
            ++script.creation_attempts;
            if (script.failed_creations_left > 0) {
                --script.failed_creations_left;
                if (script.creation_gives_null) return nullptr;
                throw std::runtime_error("cannot create selector");
            }
            return std::make_unique<ScriptedSelector>(script);
        });
    }
    void TearDown() override { platform::set_speech_selector_factory(nullptr); }

    // Announces once on a fresh thread; returns the result.
    bool announce(const std::string& message, bool interrupt = false) {
        bool result = false;
        on_new_thread([&] { result = announce_status(message, fallback(), interrupt); });
        return result;
    }

    // The returned function appends to `fallback_texts` without a lock, so it must not run on two
    // threads at once.
    std::function<void(const std::string&)> fallback() {
        return [this](const std::string& text) { fallback_texts.push_back(text); };
    }

    Script script;
    std::vector<std::string> fallback_texts;
};

// One row of the decision table: how the platform behaves, and whether speech or braille counts as
// delivery. When `delivered` is false, the fallback must get the text exactly once.
struct DecisionCase {
    const char* name;
    Available available;
    Reply speak;
    Reply braille;
    bool delivered;
    size_t speech_calls;
    size_t braille_calls;
};

class AnnounceDecisionTest : public AnnounceStatusTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(AnnounceDecisionTest, DeliversOrFallsBackOnce) {
    const DecisionCase& c = GetParam();
    script.available = c.available;
    script.speak = c.speak;
    script.braille = c.braille;

    // True in every row, including those that end in the fallback: the result says that there was
    // a message to present, not that a screen reader took it.
    EXPECT_TRUE(announce("Production finished."));

    EXPECT_EQ(script.spoken.size(), c.speech_calls);
    EXPECT_EQ(script.brailled.size(), c.braille_calls);
    if (c.delivered) {
        EXPECT_TRUE(fallback_texts.empty());
    } else {
        EXPECT_EQ(fallback_texts, std::vector<std::string>{"Production finished."});
    }
}

// Braille is asked whatever speech did, and one acceptance is enough: in `SpeechFailsBrailleWorks`
// speech throws, braille accepts, both counts are 1 and the fallback stays silent. The last four
// rows stop before either call, hence their zeros. The names become part of the test names, so
// they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AnnounceDecisionTest,
    ::testing::Values(
        DecisionCase{"SpeechAndBraille", Available::screen_reader, Reply::accepted, Reply::accepted, true, 1,
                     1},
        DecisionCase{"BrailleOnly", Available::screen_reader, Reply::refused, Reply::accepted, true, 1, 1},
        DecisionCase{"SpeechFailsBrailleWorks", Available::screen_reader, Reply::throws, Reply::accepted,
                     true, 1, 1},
        DecisionCase{"SpeechOnlyBrailleRefused", Available::screen_reader, Reply::accepted, Reply::refused,
                     true, 1, 1},
        DecisionCase{"SpeechOnlyBrailleFails", Available::screen_reader, Reply::accepted, Reply::throws, true,
                     1, 1},
        DecisionCase{"BothRefused", Available::screen_reader, Reply::refused, Reply::refused, false, 1, 1},
        DecisionCase{"SpeechFailsBrailleRefused", Available::screen_reader, Reply::throws, Reply::refused,
                     false, 1, 1},
        DecisionCase{"BothFail", Available::screen_reader, Reply::throws, Reply::throws, false, 1, 1},
        DecisionCase{"SystemVoiceSkipped", Available::system_voice, Reply::accepted, Reply::accepted, false,
                     0, 0},
        DecisionCase{"SystemCheckFails", Available::system_check_throws, Reply::accepted, Reply::accepted,
                     false, 0, 0},
        DecisionCase{"NoScreenReader", Available::nothing, Reply::accepted, Reply::accepted, false, 0, 0},
        DecisionCase{"OutputChoiceFails", Available::choice_throws, Reply::accepted, Reply::accepted, false,
                     0, 0}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

TEST_F(AnnounceStatusTest, TrimsBeforeSpeechBrailleAndFallback) {
    EXPECT_TRUE(announce("  \tReady. \r\n"));
    ASSERT_EQ(script.spoken.size(), 1u);
    EXPECT_EQ(script.spoken[0].first, "Ready.");
    EXPECT_EQ(script.brailled, std::vector<std::string>{"Ready."});

    // The second round has no output, so the trimmed text can only arrive through the fallback.
    // The space inside "a b.wav" must survive.
    script.available = Available::nothing;
    EXPECT_TRUE(announce("\n Saved: a b.wav  "));
    EXPECT_EQ(fallback_texts, std::vector<std::string>{"Saved: a b.wav"});
}

TEST_F(AnnounceStatusTest, EmptyOrBlankMessagePresentsNothing) {
    for (const char* message : {"", "   ", "\n\r\n \t"}) {
        EXPECT_FALSE(announce(message)) << '"' << message << '"';
    }
    script.available = Available::nothing;  // a fallback would be due if anything were offered
    EXPECT_FALSE(announce(" \n "));
    EXPECT_TRUE(script.spoken.empty());
    EXPECT_TRUE(script.brailled.empty());
    EXPECT_TRUE(fallback_texts.empty());
}

TEST_F(AnnounceStatusTest, InterruptReachesSpeechAndDefaultsToFalse) {
    // All three calls share one thread, so they are recorded in the order they were made.
    on_new_thread([&] {
        announce_status("First.", fallback());
        announce_status("Second.", fallback());
        announce_status("Urgent.", fallback(), true);
    });
    const std::vector<std::pair<std::string, bool>> expected{
        {"First.", false}, {"Second.", false}, {"Urgent.", true}};
    EXPECT_EQ(script.spoken, expected);
}

TEST_F(AnnounceStatusTest, FailedSelectorCreationIsRetriedOnTheNextAnnouncement) {
    for (const bool gives_null : {false, true}) {
        SCOPED_TRACE(gives_null ? "factory returns no selector" : "factory throws");
        // Both rounds use the same script, so the counters and records are reset. Each round's new
        // thread then starts without a selector.
        script.failed_creations_left = 1;
        script.creation_gives_null = gives_null;
        script.creation_attempts = 0;
        script.spoken.clear();
        fallback_texts.clear();
        on_new_thread([&] {
            EXPECT_TRUE(announce_status("One.", fallback()));
            EXPECT_TRUE(announce_status("Two.", fallback()));
            EXPECT_TRUE(announce_status("Three.", fallback()));
        });
        EXPECT_EQ(script.creation_attempts, 2);  // failed once, then kept for the thread
        // "One." meets the failed creation and goes to the fallback. "Two." triggers the second
        // attempt, which succeeds, and "Three." reuses that selector, leaving two spoken texts.
        EXPECT_EQ(fallback_texts, std::vector<std::string>{"One."});
        ASSERT_EQ(script.spoken.size(), 2u);
        EXPECT_EQ(script.spoken[0].first, "Two.");
    }
}

TEST_F(AnnounceStatusTest, WithoutFactoryTheFallbackRuns) {
    // Undoes what SetUp installed, so there is nothing to make a selector with.
    platform::set_speech_selector_factory(nullptr);
    EXPECT_TRUE(announce("Key saved."));
    EXPECT_EQ(fallback_texts, std::vector<std::string>{"Key saved."});
}

TEST_F(AnnounceStatusTest, OneSelectorPerThreadAndAnOutputChosenForEveryAnnouncement) {
    // The default script accepts everything, so neither thread should reach the unlocked
    // `fallback_texts`.
    auto announce_three = [&] {
        for (int i = 0; i < 3; ++i) announce_status("Uploading.", fallback());
    };
    std::thread first(announce_three);
    std::thread second(announce_three);
    first.join();
    second.join();

    // One each: neither shared between the threads nor made per announcement.
    EXPECT_EQ(script.creation_attempts, 2);
    // Two threads with three announcements each give 6 choices, against only 2 selectors.
    EXPECT_EQ(script.output_choices, 6);
}

TEST_F(AnnounceStatusTest, ScreenReaderStartedMidRunIsUsedAtTheNextAnnouncement) {
    on_new_thread([&] {
        // The script changes on the announcing thread itself, between its calls. The thread keeps
        // its selector, so "After." is spoken only if the output is chosen afresh.
        script.available = Available::nothing;
        announce_status("Before.", fallback());
        script.available = Available::screen_reader;
        announce_status("After.", fallback());
    });
    EXPECT_EQ(fallback_texts, std::vector<std::string>{"Before."});
    ASSERT_EQ(script.spoken.size(), 1u);
    EXPECT_EQ(script.spoken[0].first, "After.");
}

TEST_F(AnnounceStatusTest, FailingOrMissingFallbackIsSwallowed) {
    script.available = Available::nothing;
    on_new_thread([&] {
        // The result stays true although the text reaches nobody; neither the throwing function
        // nor the empty one may disturb the caller.
        EXPECT_TRUE(
            announce_status("Lost.", [](const std::string&) { throw std::runtime_error("event failed"); }));
        EXPECT_TRUE(announce_status("Lost too.", nullptr));
    });
}

TEST_F(AnnounceStatusTest, OutputToScreenReaderReportsDeliveryWithoutTrimming) {
    on_new_thread([&] {
        EXPECT_TRUE(output_to_screen_reader(" As is ", false));
        script.speak = Reply::refused;
        script.braille = Reply::refused;
        EXPECT_FALSE(output_to_screen_reader("Refused.", false));
    });
    // The refused text appears too, because the fake records before it replies. The spaces around
    // " As is " show that this function passes text on unchanged.
    EXPECT_EQ(script.brailled, (std::vector<std::string>{" As is ", "Refused."}));
}

}  // namespace
}  // namespace tarnwick
