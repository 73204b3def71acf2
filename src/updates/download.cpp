/*
 * Downloads an update installer into a new folder of its own and hands it over only after checking
 * it. The data goes to a partial file while its size and hash are counted; once both match the
 * release, the file is renamed and then checked again from disk. Any failure or cancellation on
 * the way removes the files and the folder. Network, HTTP status and file errors reach the caller
 * as one general UpdateError, while cancellations and more specific UpdateErrors pass through
 * unchanged.
 */
#include "updates/download.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "base/update_error.h"
#include "platform/file_open.h"
#include "updates/sha256.h"
#include "updates/update_http.h"

namespace tarnwick {

namespace {

// Limits the whole transfer, not a single read; it is checked between pieces.
constexpr auto INSTALLER_READ_LIMIT = std::chrono::seconds(1800);
constexpr std::size_t INSTALLER_PIECE = 131072;

const char* const NOT_VERIFIED =
    "The downloaded installer did not pass verification. Check for updates again to download a fresh copy.";
const char* const DOWNLOAD_FAILED =
    "The update could not be downloaded. Check your internet connection and available disk space, then "
    "try again.";

// A write or close of the partial file failed (a full disk, for example).
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tries random names until one is new, so that two downloads never share a folder and discard()
// cannot remove another download's files.
std::filesystem::path new_download_folder() {
    const auto root = download_root();
    std::filesystem::create_directories(root);
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "download-";
        for (int i = 0; i < 12; ++i) name += LETTERS[random() % 36];
        // create_directory tells a new folder from an existing one.
        if (std::filesystem::create_directory(root / name)) return root / name;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "No free download folder name.");
}

// The partial file, created only when no file of that name exists.
struct PartFile {
    std::FILE* file = nullptr;
    explicit PartFile(const std::filesystem::path& path) {
        // The "x" makes opening fail if the file already exists, instead of emptying it.
        file = platform::open_file(path, "wbx");
        if (!file) throw WriteFailure("The partial download file could not be created.");
    }
    ~PartFile() {
        // Reached with an open file only when an exception cut the download short before close().
        if (file) std::fclose(file);
    }
    void write(const std::string& piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
            throw WriteFailure("The partial download file could not be written.");
    }
    void close() {
        // Closing flushes buffered data, so a full disk may show only here. The pointer is cleared
        // before the throw, or the destructor would close the file a second time.
        const int result = std::fclose(file);
        file = nullptr;
        if (result != 0) throw WriteFailure("The partial download file could not be completed.");
    }
};

void stream_installer(const Download& download, const CancelFlag& cancel, const UpdateProgress& progress,
                      const UpdateServer& server) {
    const Release& release = download.release;
    const auto deadline = std::chrono::steady_clock::now() + INSTALLER_READ_LIMIT;
    Sha256 digest;
    // The request comes before the partial file, so a refused one creates no file.
    auto response = open_update(release.url, cancel, server);
    PartFile part(download.part_path());
    std::uint64_t received = 0;
    long long reported = -1;
    for (;;) {
        throw_if_cancelled(cancel);
        if (std::chrono::steady_clock::now() > deadline)
            throw UpdateError("The download took too long. Please try again later.");
        const std::string piece = response->read(INSTALLER_PIECE);
        if (piece.empty()) break;
        received += piece.size();
        // Checked before writing, so the file never grows past the expected size. It also keeps a
        // release size of zero from reaching the division below.
        if (received > release.size)
            throw UpdateError("The installer download is larger than expected. Nothing has been installed.");
        part.write(piece);
        digest.add(piece.data(), piece.size());
        // Rounds down to tens: 370 of 1000 bytes is 37 percent and is reported as 30. The cap of
        // 90 keeps the message from claiming completion before the checks have passed.
        const long long percent =
            std::min<long long>(static_cast<long long>(received * 100 / release.size) / 10 * 10, 90);
        if (percent > reported) {
            reported = percent;
            progress("Downloading update: " + std::to_string(percent) + " percent.");
        }
    }
    response.reset();
    // The file must be closed before the rename, since Windows refuses to rename a file held open
    // this way, and its last bytes must be on their way to disk.
    part.close();
    throw_if_cancelled(cancel);
    if (received != release.size || digest.hex() != release.sha256)
        throw UpdateError(
            "The installer download is incomplete or its checksum does not match. Nothing has been "
            "installed. "
            "Please try again.");
    // The final name appears only once size and hash have matched.
    std::filesystem::rename(download.part_path(), download.path);
    download.verify();
    throw_if_cancelled(cancel);
}

}  // namespace

// Replaces the extension within the same folder: "setup.exe" becomes "setup.part".
std::filesystem::path Download::part_path() const {
    auto part = path;
    part.replace_extension(".part");
    return part;
}

void Download::verify() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The size is compared first because it spares hashing a file that is plainly wrong.
    if (error || size != release.size) throw UpdateError(NOT_VERIFIED);
    try {
        if (file_hash(path) != release.sha256) throw UpdateError(NOT_VERIFIED);
    } catch (const std::system_error&) {
        throw UpdateError(NOT_VERIFIED);
    }
    char signature[2] = {};
    std::ifstream file(path, std::ios::binary);
    // Windows executables begin with the letters "MZ"; a file shorter than two bytes fails the
    // read and is refused as well.
    if (!file.read(signature, 2) || signature[0] != 'M' || signature[1] != 'Z')
        throw UpdateError("The downloaded file is not a Windows installer.");
}

// Works at any stage of a download, since removing a file that does not exist is no error here.
// The files go first, because the folder can be removed only when empty.
void Download::discard() const noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(part_path(), ignored);
    // Removes the folder only when it is empty.
    std::filesystem::remove(path.parent_path(), ignored);
}

std::filesystem::path download_root() {
    return std::filesystem::temp_directory_path() / "TarnwickUpdates";
}

Download download_update(const Release& release, const CancelFlag& cancel, const UpdateProgress& progress,
                         const UpdateServer& server) {
    throw_if_cancelled(cancel);
    const Download download{release, new_download_folder() / release.filename()};
    try {
        // When a handler below runs, unwinding has already closed the partial file, so discard()
        // can delete it on Windows too.
        stream_installer(download, cancel, progress, server);
    } catch (const UpdateError&) {
        download.discard();
        throw;
    } catch (const UpdateCancelled&) {
        download.discard();
        throw;
    } catch (const UpdateHttpStatus&) {
        download.discard();
        throw UpdateError(DOWNLOAD_FAILED);
    } catch (const UpdateNetworkError&) {
        download.discard();
        throw UpdateError(DOWNLOAD_FAILED);
    } catch (const WriteFailure&) {
        download.discard();
        throw UpdateError(DOWNLOAD_FAILED);
    } catch (const std::system_error&) {  // filesystem errors included
        download.discard();
        throw UpdateError(DOWNLOAD_FAILED);
    } catch (...) {
        // Anything else, such as an exception thrown by the progress callback, still cleans up but
        // keeps its type.
        download.discard();
        throw;
    }
    progress("Download complete and verified.");
    return download;
}

}  // namespace tarnwick
