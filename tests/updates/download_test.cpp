/*
 * Runs download_update against the fixture's fake server and checks the saved installer, the
 * progress messages and what is left on disk. A test usually serves a body at INSTALLER_PATH and
 * passes a Release carrying an expected hash and size; failures are provoked by making the answer
 * differ from that Release, or by cancelling or breaking the connection. Successful calls return a
 * Download that the test verifies and then discards, while download_message turns a failure into
 * text for comparison. The cancel flag, the recorded messages and the temporary folder are shared
 * by the calls within a test.
 */
#include "updates/download.h"

#include <atomic>
#include <fstream>
#include <thread>

#include "update_fixture.h"
#include "updates/release.h"

namespace tarnwick {
namespace {

using testing::UpdateTest;

// The same path is registered on the fake server and appended to the host in release_for, so the
// two always agree. Its last part is also the name the saved file must have.
constexpr char INSTALLER_PATH[] = "/TarnwickUpdates/TarnwickSetup-2.7.0.exe";

// An installer body: "MZ" and then a pattern.
std::string installer_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern so that it doesn't simply repeat every 256 bytes: index
    // 2 gives 14, while index 258 gives 15. Blocks swapped or repeated during a transfer therefore
    // change the content.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // Windows executables begin with "MZ", which the download checks for. Bodies too short to hold
    // both letters keep the plain pattern.
    if (size >= 2) bytes[0] = 'M', bytes[1] = 'Z';
    return bytes;
}

class DownloadUpdate : public UpdateTest {
protected:
    // Hash and size are computed from the given bytes, so the release matches a body exactly when
    // it is served unchanged.
    Release release_for(const std::string& bytes) {
        return Release{"2.7.0", "", std::string("https://updates.test") + INSTALLER_PATH, hash_of(bytes),
                       bytes.size()};
    }

    std::string download_message(const Release& release) {
        // The returned Download is dropped, so this suits only calls that are expected to fail. A
        // cancelled download is reported as "cancelled".
        return outcome_of([&] { download_update(release, cancel, recorder(), server); });
    }
};

TEST_F(DownloadUpdate, SavesAndVerifiesTheInstaller) {
    const std::string bytes = installer_bytes(3000000);
    fake.serve(INSTALLER_PATH, bytes);
    const Download download = download_update(release_for(bytes), cancel, recorder(), server);

    EXPECT_EQ(download.path.filename(), "TarnwickSetup-2.7.0.exe");
    // The installer lies two levels below the root, inside a folder of its own whose name starts
    // with "download-".
    EXPECT_EQ(download.path.parent_path().parent_path(), download_root());
    EXPECT_EQ(download_root(), dir / "tmp" / "TarnwickUpdates");
    EXPECT_EQ(download.path.parent_path().filename().string().rfind("download-", 0), 0u);
    std::ifstream saved(download.path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), bytes);
    EXPECT_FALSE(std::filesystem::exists(download.part_path()));
    EXPECT_EQ(file_hash(download.path), hash_of(bytes));
    EXPECT_NO_THROW(download.verify());

    std::vector<std::string> expected;
    // Progress is reported in steps of ten from 0 to 90. There is no line for 100 percent, as the
    // closing message takes its place, which makes 11 messages in all.
    for (int percent = 0; percent <= 90; percent += 10) {
        expected.push_back("Downloading update: " + std::to_string(percent) + " percent.");
    }
    expected.push_back("Download complete and verified.");
    EXPECT_EQ(messages, expected);

    download.discard();
    EXPECT_TRUE(files_left().empty());
    EXPECT_FALSE(std::filesystem::exists(download.path.parent_path()));
    download.discard();  // a second discard finds nothing and stays quiet
}

TEST_F(DownloadUpdate, EachDownloadGetsItsOwnFolder) {
    const std::string bytes = installer_bytes(5000);
    fake.serve(INSTALLER_PATH, bytes);
    const Download first = download_update(release_for(bytes), cancel, recorder(), server);
    const Download second = download_update(release_for(bytes), cancel, recorder(), server);
    EXPECT_NE(first.path.parent_path(), second.path.parent_path());
    // The first file must survive the second download of the same release, so the folders have to
    // be separate and starting a download must not clear older ones.
    EXPECT_TRUE(std::filesystem::exists(first.path));
    first.discard();
    second.discard();
}

TEST_F(DownloadUpdate, RefusesWrongBodiesAndLeavesNothing) {
    const std::string bytes = installer_bytes(400000);
    const Release release = release_for(bytes);
    const char* const incomplete =
        "The installer download is incomplete or its checksum does not match. Nothing has been installed. "
        "Please "
        "try again.";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* message;
    };
    std::string altered = bytes;
    // Flipping one bit keeps the length, so only the digest can reveal this change.
    altered[200000] = static_cast<char>(altered[200000] ^ 1);
    std::string not_windows = bytes;
    not_windows[0] = 'Z';
    // This release is computed from the altered body, so size and digest both match and only the
    // check for the "MZ" start can refuse it.
    Release not_windows_release = release_for(not_windows);
    // Each body is measured against the one unaltered release. The 206 case serves the complete,
    // correct bytes, so it is refused for its status alone.
    const Case cases[] = {
        {"larger", bytes + "extra", 200,
         "The installer download is larger than expected. Nothing has been installed."},
        {"much larger", bytes + bytes, 200,
         "The installer download is larger than expected. Nothing has been installed."},
        {"shorter", bytes.substr(0, bytes.size() - 1), 200, incomplete},
        {"wrong digest", altered, 200, incomplete},
        {"missing", "gone", 404,
         "The update could not be downloaded. Check your internet connection and available disk space, then "
         "try "
         "again."},
        {"partial content", bytes, 206, "The update server did not return a complete file."},
    };
    for (const auto& item : cases) {
        fake.serve(INSTALLER_PATH, item.body, item.status);
        EXPECT_EQ(download_message(release), item.message) << item.name;
        // Checked after every case, so a leftover is blamed on the case that caused it and can't
        // carry over into the next.
        EXPECT_TRUE(files_left().empty()) << item.name;
    }
    fake.serve(INSTALLER_PATH, not_windows);
    EXPECT_EQ(download_message(not_windows_release), "The downloaded file is not a Windows installer.");
    EXPECT_TRUE(files_left().empty());
}

TEST_F(DownloadUpdate, RedirectOutsideTheFolderIsNotFollowed) {
    const std::string bytes = installer_bytes(3000);
    fake.serve("/elsewhere/TarnwickSetup-2.7.0.exe", bytes);
    fake.redirect(INSTALLER_PATH, 302, "https://elsewhere.test/TarnwickUpdates/TarnwickSetup-2.7.0.exe");
    EXPECT_EQ(download_message(release_for(bytes)),
              "The update must come from the Tarnwick update folder on updates.test using HTTPS.");
    // A single request shows that the redirect target was refused before it was contacted, and not
    // merely rejected after its body had arrived.
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_TRUE(files_left().empty());

    fake.serve("/TarnwickUpdates/mirror-copy.exe", bytes);
    // The www form of the host within the update folder is accepted, even with another file name.
    // The body still has to match the release.
    fake.redirect(INSTALLER_PATH, 302, "https://www.updates.test/TarnwickUpdates/mirror-copy.exe");
    const Download download = download_update(release_for(bytes), cancel, recorder(), server);
    EXPECT_NO_THROW(download.verify());
    download.discard();
}

TEST_F(DownloadUpdate, CancelEndsTheTransferAndRemovesThePart) {
    const std::uint64_t declared = 50'000'000;
    fake.serve_slowly(INSTALLER_PATH, declared, 1000, std::chrono::milliseconds(10));
    // The declared size is the same on both sides, so the size check can't end the transfer early.
    // The digest is a placeholder that is not reached, because the download is cancelled first.
    const Release release{"2.7.0", "", std::string("https://updates.test") + INSTALLER_PATH,
                          std::string(64, 'a'), declared};
    std::atomic<bool> part_seen{false};
    std::thread canceller([&] {
        // Cancel once the partial file is being written.
        for (int i = 0; i < 2000 && !part_seen; ++i) {
            for (const auto& file : files_left()) {
                if (file.extension() == ".part" && std::filesystem::file_size(file) > 0) part_seen = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel.set();
    });
    EXPECT_EQ(download_message(release), "cancelled");
    // Joining first ensures that the other thread has finished with the folder and the flag before
    // they are examined.
    canceller.join();
    EXPECT_TRUE(part_seen);
    EXPECT_TRUE(files_left().empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Downloading update: 0 percent.");
}

TEST_F(DownloadUpdate, CancelBeforeStartTouchesNothing) {
    const std::string bytes = installer_bytes(3000);
    fake.serve(INSTALLER_PATH, bytes);
    // The flag is set before the call, so the download must stop before its first side effect: no
    // request, no folder and no progress message.
    cancel.set();
    EXPECT_EQ(download_message(release_for(bytes)), "cancelled");
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp" / "TarnwickUpdates"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DownloadUpdate, UnreachableHostIsADownloadFailure) {
    const std::string bytes = installer_bytes(3000);
    // Connections meant for the update host are sent to port 1 of the local machine, where none is
    // expected to be accepted, so the failure arises before any response.
    server.connect_to = {"updates.test:443:127.0.0.1:1"};
    EXPECT_EQ(
        download_message(release_for(bytes)),
        "The update could not be downloaded. Check your internet connection and available disk space, then "
        "try again.");
    EXPECT_TRUE(files_left().empty());
}

TEST_F(DownloadUpdate, VerifyNoticesAChangedFile) {
    const std::string bytes = installer_bytes(10000);
    fake.serve(INSTALLER_PATH, bytes);
    const Download download = download_update(release_for(bytes), cancel, recorder(), server);
    const char* const failed =
        "The downloaded installer did not pass verification. Check for updates again to download a fresh "
        "copy.";
    {
        // Opening for both input and output keeps the existing content, so only the byte at 5000
        // changes, from 203 to 1, and the size stays at 10000. The inner scope closes the stream,
        // which writes the byte out before verify reads the file.
        std::fstream file(download.path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5000);
        file.put('\x01');
    }
    EXPECT_EQ(outcome_of([&] { download.verify(); }), failed);
    // A shortened file and then a missing one must give the same message as the altered one, so
    // verify has to turn file system errors into its own failure.
    std::filesystem::resize_file(download.path, 9999);
    EXPECT_EQ(outcome_of([&] { download.verify(); }), failed);
    std::filesystem::remove(download.path);
    EXPECT_EQ(outcome_of([&] { download.verify(); }), failed);
    // The installer itself is already gone, and discard must still remove the rest without
    // complaint.
    download.discard();
    EXPECT_TRUE(files_left().empty());
}

}  // namespace
}  // namespace tarnwick
