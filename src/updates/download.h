#pragma once

#include <filesystem>

#include "base/cancel_flag.h"
#include "updates/release.h"
#include "updates/update_check.h"
#include "updates/update_server.h"

namespace tarnwick {

// A downloaded installer in its own folder under download_root(). Immutable;
// it may pass between threads.
struct Download {
    Release release;
    std::filesystem::path path;  // {folder}/TarnwickSetup-{version}.exe

    // The partial file the download streams into before it is complete.
    std::filesystem::path part_path() const;

    // Checks size, SHA-256 digest and the "MZ" signature of the saved file.
    // Throws UpdateError. Any thread.
    void verify() const;

    // Deletes the installer and the partial file when present, then tries to
    // remove their folder. Never throws.
    void discard() const noexcept;
};

// "TarnwickUpdates" inside the system's temporary folder.
std::filesystem::path download_root();

// Streams the release's installer into a fresh folder "download-..." under
// download_root(): an exclusively created ".part" file, the size enforced and
// the digest computed while it streams, then renamed and verified. Reports
// "Downloading update: {n} percent." for 0, 10, ..., 90 and finally "Download
// complete and verified.". Throws UpdateError or UpdateCancelled; then leaves
// no installer behind. Runs on a worker thread.
Download download_update(const Release& release, const CancelFlag& cancel, const UpdateProgress& progress,
                         const UpdateServer& server = default_update_server());

}  // namespace tarnwick
