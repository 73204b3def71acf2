/*
 * Shows the upload confirmation as a yes/no prompt over the main window and counts every answer
 * but Yes as refusal.
 */
#include "productions/preflight.h"

#include "app/main_frame.h"
#include "productions/production_result.h"

namespace tarnwick {

bool preflight(MainFrame& frame, const std::string& files) {
    return frame.prompts().message_box(&frame, upload_confirmation_text(files), UPLOAD_CONFIRMATION_CAPTION,
                                       Prompts::Style::information_yes_no) == Prompts::Answer::yes;
}

}  // namespace tarnwick
