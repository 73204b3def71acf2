/*
 * Builds the sentences a batch run speaks, reports and shows, from the values passed in alone,
 * keeping nothing between calls. The fixed messages each cover one event, while the state line is
 * put together anew from a whole BatchState. Both texts for a stopped download end in the same
 * shared sentence, so the spoken one and the report's cannot drift apart.
 */
#include "runs/batch_progress.h"

#include "base/counted_text.h"

namespace tarnwick {

std::string batch_file_message(std::size_t number, std::size_t count, const std::string& file_name) {
    return "Batch file " + std::to_string(number) + " of " + std::to_string(count) + ": " + file_name + ".";
}

std::string batch_processing_message(const std::string& file_name) {
    return file_name + " is processing at Auphonic.";
}

std::string batch_finished_message(const std::string& file_name, std::size_t saved) {
    return file_name + " finished; " + counted(saved, "output", "outputs") + " saved.";
}

namespace {

constexpr char REST_LATER[] =
    "The check of unfinished productions downloads the rest when Tarnwick next starts.";

}  // namespace

std::string batch_download_stopped_message(const std::string& file_name, std::size_t saved) {
    return file_name + " finished at Auphonic; downloading stopped with " +
           counted(saved, "output", "outputs") + " saved. " + REST_LATER;
}

std::string batch_download_stopped_note() {
    return std::string("Downloading stopped. ") + REST_LATER;
}

std::string batch_failed_message(const std::string& file_name, const std::string& reason) {
    std::string shown = reason;
    // One full stop goes, since the sentence adds its own: "Disk full." and "Disk full" read the
    // same. The empty check comes first because back() on an empty string is undefined.
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    return file_name + " failed: " + shown + ". Continuing with the others.";
}

std::string batch_state_line(const BatchState& state) {
    std::string line;
    const std::string which =
        state.next_name + ", file " + std::to_string(state.next) + " of " + std::to_string(state.count) + ".";
    // Zero is tested before `waiting`, as there is then no file to name and `which` stays unused.
    // With two productions being stopped the line reads "No file is uploading. Stopping 2
    // productions at Auphonic."
    if (state.next == 0) {
        line = "No file is uploading.";
    } else if (state.waiting) {
        line = "Waiting for a production to finish before uploading " + which;
    } else {
        line = "Uploading " + which;
    }
    if (state.stopping) {
        line += " Stopping " + counted(state.processing, "production", "productions") + " at Auphonic.";
    } else {
        line += " " + counted(state.processing, "file", "files") + " processing at Auphonic.";
    }
    if (!state.downloading.empty()) line += " Downloading the outputs of " + state.downloading + ".";
    return line;
}

}  // namespace tarnwick
