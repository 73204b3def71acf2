/*
 * Puts each prompt through the wrapped Prompts object and hands its answer back unchanged. When a
 * prompt returns, note() raises a running count and overwrites the record of whether the latest
 * answer was a refusal. The flag alone may date from an earlier action, so a caller reads the
 * count before and after its own action and trusts the flag only if the count has moved.
 */
#include "app/answer_watch.h"

namespace tarnwick {

AnswerWatch::AnswerWatch(std::unique_ptr<Prompts> inner) : inner_(std::move(inner)) {}

// Each call replaces the flag, so an accepted prompt after a declined one clears it.
void AnswerWatch::note(bool declined) {
    ++answered_;
    last_declined_ = declined;
}

Prompts::Answer AnswerWatch::message_box(wxWindow* parent, const std::string& message,
                                         const std::string& caption, Style style) {
    const Answer answer = inner_->message_box(parent, message, caption, style);
    // Only these styles are treated as questions. Answer::no to a yes_no box sets the flag, while
    // a box of another style records false whatever its answer.
    const bool question = style == Style::yes_no || style == Style::warning_yes_no ||
                          style == Style::information_yes_no || style == Style::yes_no_cancel ||
                          style == Style::ok_cancel;
    note(question && (answer == Answer::no || answer == Answer::cancel));
    return answer;
}

std::optional<std::filesystem::path> AnswerWatch::save_file(wxWindow* parent, const std::string& title,
                                                            const std::filesystem::path& folder,
                                                            const std::string& proposed_name,
                                                            const std::string& wildcard) {
    auto chosen = inner_->save_file(parent, title, folder, proposed_name, wildcard);
    // An empty result is recorded as not declined too, so message_box() is the one prompt that can
    // set the flag.
    note(false);
    return chosen;
}

std::optional<std::filesystem::path> AnswerWatch::open_file(wxWindow* parent, const std::string& title,
                                                            const std::filesystem::path& folder,
                                                            const std::string& wildcard) {
    auto chosen = inner_->open_file(parent, title, folder, wildcard);
    note(false);
    return chosen;
}

std::optional<std::vector<std::filesystem::path>> AnswerWatch::open_files(wxWindow* parent,
                                                                          const std::string& title,
                                                                          const std::filesystem::path& folder,
                                                                          const std::string& wildcard) {
    auto chosen = inner_->open_files(parent, title, folder, wildcard);
    note(false);
    return chosen;
}

std::optional<std::filesystem::path> AnswerWatch::choose_folder(wxWindow* parent, const std::string& title,
                                                                const std::filesystem::path& folder) {
    auto chosen = inner_->choose_folder(parent, title, folder);
    note(false);
    return chosen;
}

int AnswerWatch::show_modal(wxDialog& dialog) {
    const int result = inner_->show_modal(dialog);
    // The result code is not looked at: a dialog left with Cancel counts as answered, not as
    // declined.
    note(false);
    return result;
}

}  // namespace tarnwick
