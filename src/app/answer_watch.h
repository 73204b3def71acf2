#pragma once

// The main window's prompts, counted: which questions were declined. The
// Command Centre asks it whether a command ended in a declined question, to
// take the user back to where they were. GUI thread only.

#include <cstddef>
#include <memory>

#include "ui/prompts.h"

namespace tarnwick {

class AnswerWatch : public Prompts {
public:
    // Asks through `inner` (not null), which it owns.
    explicit AnswerWatch(std::unique_ptr<Prompts> inner);

    Answer message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                       Style style) override;
    std::optional<std::filesystem::path> save_file(wxWindow* parent, const std::string& title,
                                                   const std::filesystem::path& folder,
                                                   const std::string& proposed_name,
                                                   const std::string& wildcard) override;
    std::optional<std::filesystem::path> open_file(wxWindow* parent, const std::string& title,
                                                   const std::filesystem::path& folder,
                                                   const std::string& wildcard) override;
    std::optional<std::vector<std::filesystem::path>> open_files(wxWindow* parent, const std::string& title,
                                                                 const std::filesystem::path& folder,
                                                                 const std::string& wildcard) override;
    std::optional<std::filesystem::path> choose_folder(wxWindow* parent, const std::string& title,
                                                       const std::filesystem::path& folder) override;
    int show_modal(wxDialog& dialog) override;

    // How many modal windows have been answered so far, and whether the
    // latest was a question answered No or Cancel (Escape included).
    std::size_t answered() const { return answered_; }
    bool last_declined() const { return last_declined_; }

private:
    void note(bool declined);

    std::unique_ptr<Prompts> inner_;
    std::size_t answered_ = 0;
    bool last_declined_ = false;
};

}  // namespace tarnwick
