/*
 * Asks for consent to an audition and runs it. A single worker strings together the production,
 * the download of its WAV output and the check of that file, so the result dialog opens only after
 * all three have succeeded. Errors leave the worker as exceptions, while a cancelled download
 * becomes an empty result.
 */
#include "audition/audition_run.h"

#include <wx/window.h>

#include "audition/audition_result_dialog.h"
#include "base/cancel_flag.h"
#include "excerpts/wav_excerpt.h"
#include "record_texts/audition_text.h"
#include "service/auphonic_client.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick {

namespace {

// The download address of the first WAV output, or "".
std::string wav_download(const ProductionRecord& record) {
    const auto files = record.find("output_files");
    if (files == record.end() || !files->is_array()) return "";
    for (const auto& file : *files) {
        // Entries that do not fit are skipped, not treated as errors: with an MP3 first, then a
        // WAV without an address, then a complete WAV, the third one is used.
        if (!file.is_object()) continue;
        const auto format = file.find("format");
        const auto url = file.find("download_url");
        if (format != file.end() && format->is_string() && *format == "wav" && url != file.end() &&
            url->is_string() && !url->get<std::string>().empty()) {
            return url->get<std::string>();
        }
    }
    return "";
}

}  // namespace

bool confirm_audition(SectionHost& host, std::size_t track_count) {
    return host.prompts().message_box(&host.window(), audition_confirmation(track_count),
                                      AUDITION_CONFIRM_CAPTION,
                                      Prompts::Style::information_yes_no) == Prompts::Answer::yes;
}

bool run_audition(SectionHost& host, std::shared_ptr<AuphonicClient> client, CreateProduction create,
                  UploadRecordings upload, const std::filesystem::path& destination, double duration,
                  bool whole_input, const std::string& kind, wxWindow* audition_button) {
    ProductionWorker production = process_worker(client, std::move(create), std::move(upload), {}, false,
                                                 host.session().poll_wait_step);
    Worker worker = [production, client, destination](const CancelFlag& cancel,
                                                      const ProgressUpdate& update) -> std::any {
        const std::any finished = production(cancel, update);
        // An empty result carries no record to cast, so it is passed on and nothing is downloaded.
        if (!finished.has_value()) return {};
        const auto record = std::any_cast<ProductionRecord>(finished);
        const std::string url = wav_download(record);
        if (url.empty()) throw AuphonicError(NO_WAV_OUTPUT_MESSAGE);
        update(AUDITION_DOWNLOAD_MESSAGE);
        // Detaches the flag on every way out, exceptions included. The client is shared and may
        // live longer than `cancel`, so it must not keep a pointer to it.
        struct CancelScope {
            AuphonicClient& client;
            ~CancelScope() { client.set_cancel_flag(nullptr); }
        } scope{*client};
        client->set_cancel_flag(&cancel);
        try {
            client->download(url, destination);
        } catch (const OperationCancelled&) {
            return {};
        }
        // Done inside the worker, so an unusable file is reported like any other failure of the
        // run.
        validate_audition_audio(destination);
        return std::any(record);
    };
    if (!host.run_short("Auphonic audition progress", std::move(worker))) return false;

    int answer = wxID_CANCEL;
    {
        // The inner block destroys the dialog, and its player with it, before the focus moves back
        // to the main window.
        AuditionResultDialog dialog(&host.window(), destination, audition_report(duration, whole_input, kind),
                                    host.prompts());
        answer = host.prompts().show_modal(dialog);
        dialog.stop_quietly();
    }
    if (audition_button) audition_button->SetFocus();
    return answer == wxID_APPLY;
}

}  // namespace tarnwick
