#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

namespace tarnwick {

// Every modal question the program asks goes through this interface, so tests
// can answer with a script while the program uses the real dialogs.
// GUI thread only.
class Prompts {
public:
    enum class Answer { yes, no, ok, cancel };
    // yes_no asks with a question icon, warning_yes_no with a warning icon,
    // information_yes_no with an information icon; yes_no_cancel adds Cancel
    // to a question. All make Yes the default; dismissing answers No, or
    // Cancel where there is one.
    enum class Style {
        information,
        warning,
        error,
        yes_no,
        ok_cancel,
        warning_yes_no,
        information_yes_no,
        yes_no_cancel
    };

    virtual ~Prompts() = default;

    virtual Answer message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                               Style style) = 0;
    // A save chooser that does not ask about overwriting; nothing when cancelled.
    virtual std::optional<std::filesystem::path> save_file(wxWindow* parent, const std::string& title,
                                                           const std::filesystem::path& folder,
                                                           const std::string& proposed_name,
                                                           const std::string& wildcard) = 0;
    virtual std::optional<std::filesystem::path> open_file(wxWindow* parent, const std::string& title,
                                                           const std::filesystem::path& folder,
                                                           const std::string& wildcard) = 0;
    // An open chooser for several existing files; the paths in the chooser's
    // order, or nothing when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> open_files(wxWindow* parent,
                                                                         const std::string& title,
                                                                         const std::filesystem::path& folder,
                                                                         const std::string& wildcard) = 0;
    virtual std::optional<std::filesystem::path> choose_folder(wxWindow* parent, const std::string& title,
                                                               const std::filesystem::path& folder) = 0;
    // Shows one of the program's own dialogs modally and returns its modal
    // result; the caller keeps ownership and destroys the dialog afterwards.
    virtual int show_modal(wxDialog& dialog) = 0;
};

}  // namespace tarnwick
