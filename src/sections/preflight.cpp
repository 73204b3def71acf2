/*
 * Puts one yes-or-no question before an upload and reduces the reply to a bool, so that any answer
 * other than Yes counts as a refusal.
 */
#include "sections/preflight.h"

#include "runs/production_result.h"
#include "ui/section_host.h"

namespace tarnwick {

bool preflight(SectionHost& host, const std::string& files, bool programme_details) {
    return host.prompts().message_box(&host.window(), upload_confirmation_text(files, programme_details),
                                      UPLOAD_CONFIRMATION_CAPTION,
                                      Prompts::Style::information_yes_no) == Prompts::Answer::yes;
}

}  // namespace tarnwick
