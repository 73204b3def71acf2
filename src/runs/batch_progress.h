#pragma once

#include <cstddef>
#include <string>

// What a batch run says while it goes on: its spoken events and the state
// line that the progress window shows for review. Pure; any thread.
namespace tarnwick {

// "Batch file {number} of {count}: {file name}."
std::string batch_file_message(std::size_t number, std::size_t count, const std::string& file_name);
// "{file name} is processing at Auphonic."
std::string batch_processing_message(const std::string& file_name);
// "{file name} finished; {saved} outputs saved." ("1 output" for one).
std::string batch_finished_message(const std::string& file_name, std::size_t saved);
// "{file name} finished at Auphonic; downloading stopped with {saved} outputs
// saved. The check of unfinished productions downloads the rest when Tarnwick
// next starts."
std::string batch_download_stopped_message(const std::string& file_name, std::size_t saved);
// The report's line for the same: "Downloading stopped. The check of
// unfinished productions downloads the rest when Tarnwick next starts."
std::string batch_download_stopped_note();
// "{file name} failed: {reason}. Continuing with the others." The reason's
// own closing full stop is left out.
std::string batch_failed_message(const std::string& file_name, const std::string& reason);

// Where a run stands.
struct BatchState {
    std::size_t count = 0;
    // The file being created, uploaded and started (numbered from 1), or 0
    // when none is.
    std::size_t next = 0;
    std::string next_name;
    // `next` waits for a production to finish before its upload.
    bool waiting = false;
    // Started productions that the service has not finished yet.
    std::size_t processing = 0;
    // After a cancel: the processing productions are being stopped.
    bool stopping = false;
    // The file whose outputs are downloading, or empty.
    std::string downloading;
};

// One line that says what uploads and how many files process, e.g.
// "Uploading beta.wav, file 2 of 5. 3 files processing at Auphonic."
std::string batch_state_line(const BatchState& state);

}  // namespace tarnwick
