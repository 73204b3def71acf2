// The main window's counted prompts: which answer declined a question.
#include "app/answer_watch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "support/scripted_prompts.h"

namespace tarnwick {
namespace {

using Answer = Prompts::Answer;
using Style = Prompts::Style;

TEST(AnswerWatch, ForwardsEveryPromptAndTellsWhetherTheLatestQuestionWasDeclined) {
    auto scripted = std::make_unique<testing::ScriptedPrompts>();
    testing::ScriptedPrompts& inner = *scripted;
    AnswerWatch watch(std::move(scripted));
    EXPECT_EQ(watch.answered(), 0u);
    EXPECT_FALSE(watch.last_declined());

    struct Case {
        Style style;
        Answer answer;
        bool declined;
    };
    const Case cases[] = {
        {Style::information_yes_no, Answer::no, true},  // Escape in a yes/no question
        {Style::yes_no, Answer::yes, false},
        {Style::yes_no_cancel, Answer::cancel, true},
        {Style::ok_cancel, Answer::cancel, true},
        {Style::warning_yes_no, Answer::yes, false},
        {Style::error, Answer::ok, false},            // a message, not a question
        {Style::information, Answer::cancel, false},  // closed with Escape, still no question
    };
    std::size_t answered = 0;
    for (const Case& c : cases) {
        inner.message_answers.push_back(c.answer);
        EXPECT_EQ(watch.message_box(nullptr, "Continue?", "Caption", c.style), c.answer);
        EXPECT_EQ(watch.answered(), ++answered);
        EXPECT_EQ(watch.last_declined(), c.declined) << int(c.style) << " " << int(c.answer);
    }

    // A chooser after a declined question is the latest answer, and no question.
    inner.message_answers.push_back(Answer::no);
    watch.message_box(nullptr, "Continue?", "Caption", Style::yes_no);
    inner.path_answers.push_back(std::nullopt);
    EXPECT_FALSE(watch.open_file(nullptr, "Open", "/tmp", "*.wav"));
    EXPECT_EQ(watch.answered(), answered + 2);
    EXPECT_FALSE(watch.last_declined());
    ASSERT_EQ(inner.asked.size(), std::size(cases) + 2);
    EXPECT_EQ(inner.asked.back().kind, "open");
}

}  // namespace
}  // namespace tarnwick
