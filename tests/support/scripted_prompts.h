#pragma once

#include <wx/dialog.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/prompts.h"

namespace tarnwick::testing {

// Answers modal questions from queues filled by the test and records what was
// asked. A question without a queued answer fails the test loudly.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        std::string kind;
        std::string title;
        std::string text;
    };

    std::deque<Answer> message_answers;
    std::deque<std::optional<std::filesystem::path>> path_answers;
    std::deque<std::optional<std::vector<std::filesystem::path>>> paths_answers;
    // Each plays the user's part in one of the program's dialogs, which is
    // shown (not modally) while it runs, and returns the modal result.
    std::deque<std::function<int(wxDialog&)>> dialog_answers;
    std::vector<Asked> asked;

    Answer message_box(wxWindow*, const std::string& message, const std::string& caption, Style) override {
        asked.push_back({"message", caption, message});
        return take(message_answers);
    }
    std::optional<std::filesystem::path> save_file(wxWindow*, const std::string& title,
                                                   const std::filesystem::path& folder,
                                                   const std::string& proposed_name,
                                                   const std::string&) override {
        asked.push_back({"save", title, (folder / proposed_name).string()});
        return take(path_answers);
    }
    std::optional<std::filesystem::path> open_file(wxWindow*, const std::string& title,
                                                   const std::filesystem::path& folder,
                                                   const std::string&) override {
        asked.push_back({"open", title, folder.string()});
        return take(path_answers);
    }
    std::optional<std::vector<std::filesystem::path>> open_files(wxWindow*, const std::string& title,
                                                                 const std::filesystem::path& folder,
                                                                 const std::string&) override {
        asked.push_back({"open several", title, folder.string()});
        return take(paths_answers);
    }
    std::optional<std::filesystem::path> choose_folder(wxWindow*, const std::string& title,
                                                       const std::filesystem::path& folder) override {
        asked.push_back({"folder", title, folder.string()});
        return take(path_answers);
    }

    int show_modal(wxDialog& dialog) override {
        asked.push_back({"dialog", dialog.GetTitle().utf8_string(), ""});
        auto answer = take(dialog_answers);
        dialog.Show();
        dialog.Raise();  // without a window manager only a raised window gets the focus
        const int result = answer(dialog);
        dialog.Hide();
        return result;
    }

private:
    template <class T>
    static T take(std::deque<T>& queue) {
        if (queue.empty()) throw std::logic_error("A prompt was shown that the test did not expect");
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

}  // namespace tarnwick::testing
