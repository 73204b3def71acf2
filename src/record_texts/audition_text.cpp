/*
 * Composes the wording around an audition: the question before the upload, the report afterwards
 * and the title of the separate production. The functions only build strings from their arguments
 * and share no state.
 */
#include "record_texts/audition_text.h"

#include <cstdio>

#include "base/text_trim.h"

namespace tarnwick {

std::string audition_confirmation(std::size_t track_count) {
    // Zero is the marker for a singletrack audition, not an empty multitrack one, so a caller with
    // tracks must pass their real count.
    const std::string files = track_count == 0 ? "the first three minutes of the selected file"
                                               : "the first three minutes of each of the " +
                                                     std::to_string(track_count) + " tracks";
    return "Audition mode will make local WAV excerpts and upload " + files +
           " to Auphonic. It will not upload the original files, other local files, or app settings. The "
           "audition is a separate Auphonic production and account credits may apply. Continue?";
}

std::string audition_report(double seconds, bool whole_input, const std::string& kind) {
    char minutes[32];
    // One decimal, rounded: 90 seconds gives "1.5" and 180 gives "3.0". The size limit cuts an
    // absurdly long number short instead of overrunning the buffer.
    std::snprintf(minutes, sizeof minutes, "%.1f", seconds / 60.0);
    const std::string scope =
        whole_input ? "the complete input"
                    : "an excerpt from the beginning; the full production has not been processed";
    return "Auphonic processed a " + std::string(minutes) + "-minute " + kind +
           " audition using the selected preset and custom settings. This audition represents " + scope +
           ". Original media was not changed. Play the audition, then choose whether to process the full "
           "production or return to settings.";
}

std::string audition_title(const std::string& title) {
    // Only the title itself is trimmed; the suffix keeps its leading space, so " Talk " becomes
    // "Talk - audition".
    return trimmed(title) + " - audition";
}

}  // namespace tarnwick
