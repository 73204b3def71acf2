#pragma once

#include <filesystem>
#include <vector>

namespace tarnwick {

// The file chooser's filter for recordings of one programme (Singletrack and Batch).
inline constexpr const char* MEDIA_FILES_FILTER =
    "Media files|*.wav;*.mp3;*.m4a;*.mp4;*.flac;*.ogg;*.opus;*.aac;*.aiff;*.wma;*.webm|All files|*.*";

class SectionHost;

// Makes the folder of the first chosen recording the start of every recording
// chooser and keeps it for the next run; a failure to keep it is reported on
// the status line. Nothing happens for an empty selection. GUI thread only.
void remember_input_folder(SectionHost& host, const std::vector<std::filesystem::path>& paths);

}  // namespace tarnwick
