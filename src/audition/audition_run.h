#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "runs/production_runner.h"

class wxWindow;

namespace tarnwick {

class AuphonicClient;
class SectionHost;

// The prefix of an audition's temporary working folder.
inline constexpr char AUDITION_FOLDER_PREFIX[] = "tarnwick-audition-";

// Asks before an audition uploads its excerpts: of the selected file
// (`track_count` 0) or of each of `track_count` tracks. True only for Yes;
// Escape and the close box answer No. GUI thread.
bool confirm_audition(SectionHost& host, std::size_t track_count);

// Runs the audition production (create, upload, process, no automatic
// downloads) under a progress dialog, downloads its first WAV output to
// `destination` and checks it, then shows the result dialog with the report
// for `duration` seconds of `kind` ("singletrack" or "multitrack") audio.
// Errors and cancellation end in the status line (through run_short) and
// show no dialog. Once the dialog has closed, the sound stops and the focus
// goes to `audition_button`. True exactly when the user chose to process the
// full production. The caller owns the folder of `destination`. GUI thread.
bool run_audition(SectionHost& host, std::shared_ptr<AuphonicClient> client, CreateProduction create,
                  UploadRecordings upload, const std::filesystem::path& destination, double duration,
                  bool whole_input, const std::string& kind, wxWindow* audition_button);

}  // namespace tarnwick
