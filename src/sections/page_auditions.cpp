// The audition handlers of the Singletrack and Multitrack pages: the page's
// own readiness check, the excerpts, then the audition run.
#include <wx/button.h>
#include <wx/textctrl.h>

#include <optional>

#include "audition/audition_run.h"
#include "excerpts/wav_excerpt.h"
#include "excerpts/working_folder.h"
#include "record_texts/audition_text.h"
#include "sections/multitrack_page.h"
#include "sections/singletrack_page.h"
#include "service/auphonic_client.h"
#include "ui/section_host.h"

namespace tarnwick {

namespace {

// Every audition asks for exactly one WAV file.
OutputSpec wav_output() {
    // The doubled braces build an object with one key, {"format": "wav"}, and not an array.
    return nlohmann::json{{"format", "wav"}};
}

}  // namespace

// Cuts an excerpt from the recording, runs it as a small production and, if the user accepts the
// result, starts the full one. Each refused or cancelled step returns before the next begins.
void SingletrackPage::on_audition_single() {
    SectionHost& host = this->host();
    const std::optional<Ready> ready = ready_for(true);
    if (!ready) return;
    if (!confirm_audition(host, 0)) return;
    const std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

    bool accepted = false;
    try {
        // Must outlive run_audition, as both the excerpt and the output lie in it. It goes out of
        // scope before the full production starts, so no path inside it may be used after the try
        // block.
        const WorkingFolder folder(AUDITION_FOLDER_PREFIX);
        const ExcerptResult excerpt = make_wav_excerpt(*choices_.recording, folder / "audition-input.wav");
        CreateProduction create = [service, title = audition_title(ready->title), uuid = ready->preset.uuid,
                                   algorithms = choices_.algorithms] {
            return service->create_single(title, uuid, algorithms, wav_output());
        };
        UploadRecordings upload = [service, path = excerpt.path](const std::string& uuid,
                                                                 const ProgressCallback& progress) {
            service->upload_single(uuid, path, progress);
        };
        accepted =
            run_audition(host, service, std::move(create), std::move(upload), folder / "audition-output.wav",
                         excerpt.duration, excerpt.whole_input, "singletrack", audition_single_);
    } catch (const AuphonicError& error) {  // the folder or the excerpt
        host.set_status(error.what(), true);
        return;
    }
    // Stands outside the try block, so errors from the full production do not end up in the
    // audition's handler.
    if (accepted) on_start_single(true);
}

void MultitrackPage::on_audition_multi() {
    SectionHost& host = this->host();
    const std::optional<Ready> ready = ready_for(true);
    if (!ready) return;
    if (!confirm_audition(host, choices_.tracks.size())) return;
    const std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

    bool accepted = false;
    try {
        const WorkingFolder folder(AUDITION_FOLDER_PREFIX);
        // Only this copy gets the excerpt paths. The page's list keeps the original files, which
        // the full production uploads.
        std::vector<Track> tracks = choices_.tracks;
        double longest = 0;
        bool whole = true;
        for (std::size_t index = 0; index < tracks.size(); ++index) {
            // Numbered names such as track-0.wav and track-1.wav keep two recordings with the same
            // file name from overwriting each other.
            const ExcerptResult excerpt =
                make_wav_excerpt(tracks[index].path, folder / ("track-" + std::to_string(index) + ".wav"));
            tracks[index].path = excerpt.path;
            // The tracks play together, so the longest excerpt gives the duration, and the input
            // counts as whole only if every track fitted. Excerpts of 60 and 45 seconds, with only
            // the second one whole, give 60 and false.
            longest = std::max(longest, excerpt.duration);
            whole = whole && excerpt.whole_input;
        }
        CreateProduction create = [service, title = audition_title(ready->title), uuid = ready->preset.uuid,
                                   tracks, algorithms = choices_.algorithms] {
            // Uses the page's processing, but not its output choice or programme details.
            return service->create_multi(title, uuid, tracks, algorithms, wav_output());
        };
        UploadRecordings upload = [service, tracks](const std::string& uuid,
                                                    const ProgressCallback& progress) {
            service->upload_multi(uuid, tracks, progress);
        };
        accepted =
            run_audition(host, service, std::move(create), std::move(upload), folder / "audition-output.wav",
                         longest, whole, "multitrack", audition_multi_);
    } catch (const AuphonicError& error) {  // the folder or an excerpt
        host.set_status(error.what(), true);
        return;
    }
    // The argument skips the upload question. The readiness check runs again, and the choices are
    // read afresh from the page.
    if (accepted) on_start_multi(true);
}

}  // namespace tarnwick
