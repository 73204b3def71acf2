/*
 * Implements the Prompts interface with modal toolkit dialogs, so that code asking through the
 * interface need not know which dialogs answer it. Every call blocks its caller until the dialog
 * closes or is dismissed, while events go on being handled.
 */
#pragma once

#include "ui/prompts.h"

namespace tarnwick {

// The real dialogs of the toolkit.
class WxPrompts : public Prompts {
public:
    // The yes/no styles answer no when the box is cancelled.
    Answer message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                       Style style) override;
    // For this and the other choosers, std::nullopt means that nothing was chosen, also because
    // the program is closing.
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
    // Returns the dialog's own result, or wxID_CANCEL if it was dismissed unopened.
    int show_modal(wxDialog& dialog) override;
};

}  // namespace tarnwick
