// User folders, process protection, stack dumps, opening files, screen-reader
// detection and playback on Windows.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

#include "base/wav_format.h"
#include "platform/audio_player.h"
#include "platform/decoded_excerpt.h"
#include "platform/process_protection.h"
#include "platform/screen_reader_detection.h"
#include "platform/shell_open.h"
#include "platform/stack_dump.h"
#include "platform/user_folders.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace {

using testing::read_text;
using testing::ScopedWindowsEnv;
using testing::WindowsTempDir;

// The shell allocates the path and the caller frees it, also after a failure; CoTaskMemFree
// accepts null. KF_FLAG_DONT_VERIFY gives the path even if the folder does not exist. On failure
// the result is an empty path, since a path must not be built from a null pointer.
fs::path known(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)));
    fs::path folder = path ? fs::path(path) : fs::path();
    CoTaskMemFree(path);
    return folder;
}

TEST(UserFolders, AreTheShellsKnownFolders) {
    EXPECT_EQ(documents_folder(), known(FOLDERID_Documents));
    EXPECT_EQ(downloads_folder(), known(FOLDERID_Downloads));
    EXPECT_TRUE(documents_folder().is_absolute());
    // Ties the test to the name of its own program: renaming the build target means changing it
    // here and in the stack dump test.
    EXPECT_EQ(fs::path(executable_path()).filename(), "tarnwick_windows_tests.exe");
    EXPECT_TRUE(fs::exists(executable_path()));
}

TEST(UserFolders, LocalAppDataDecidesTheDataHome) {
    WindowsTempDir temp;
    {
        // Each setting has a block of its own, so its object is destroyed before the next one is
        // made.
        ScopedWindowsEnv local(L"LOCALAPPDATA", temp.path().c_str());
        EXPECT_EQ(user_data_home(), temp.path());
    }
    {
        // A relative value is no folder: the shell's answer counts.
        ScopedWindowsEnv local(L"LOCALAPPDATA", L"relative");
        EXPECT_EQ(user_data_home(), known(FOLDERID_LocalAppData));
    }
}

TEST(ProcessProtection, CrashesAreNotHandedToErrorReporting) {
    const UINT before = GetErrorMode();
    // The error mode is inherited from the process that started the tests, so the flag may already
    // be set. Clearing it first gives the checks a known start; the old mode, which holds for the
    // whole process, is put back at the end.
    SetErrorMode(before & ~SEM_NOGPFAULTERRORBOX);
    EXPECT_TRUE(core_dumps_possible());
    disable_core_dumps();
    EXPECT_FALSE(core_dumps_possible());
    EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);
    SetErrorMode(before);
}

// Returns -1 on failure, which the callers check; they also close the descriptor. Binary mode
// keeps line ends as they are written.
int open_for_writing(const fs::path& file) {
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

TEST(StackDump, OwnStackNamesThisProgram) {
    WindowsTempDir temp;
    const int fd = open_for_writing(temp / "own.txt");
    ASSERT_GE(fd, 0);
    write_own_stack(fd);
    _close(fd);
    const std::string dump = read_text(temp / "own.txt");
    // rfind with position 0 matches only at the very start, so nothing may come before the first
    // frame. Finding "#2 " below asks for at least three frames.
    EXPECT_EQ(dump.rfind("#0 0x", 0), 0u) << dump;
    EXPECT_NE(dump.find("#2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("tarnwick_windows_tests.exe+0x"), std::string::npos) << dump;
}

TEST(StackDump, TheDelayedDumpCoversEveryThread) {
    WindowsTempDir temp;
    const int fd = open_for_writing(temp / "threads.txt");
    ASSERT_GE(fd, 0);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No thread has the id 0, so 0 means that the second thread has not started yet. The loop
    // below waits for its id, so that the thread exists before the dump is asked for.
    std::atomic<DWORD> waiting_id{0};
    std::thread waiting([release, &waiting_id] {
        waiting_id = GetCurrentThreadId();
        WaitForSingleObject(release, INFINITE);
    });
    while (waiting_id == 0) Sleep(1);
    dump_stacks_after(fd, std::chrono::seconds(0));
    // The dump is written in the background even with a delay of zero, so it is polled for, up to
    // 3000 * 10 ms = 30 seconds.
    for (int i = 0; i < 3000 && !delayed_dump_written(); ++i) Sleep(10);
    // The thread is released and joined before the assertion below, which may leave the test:
    // destroying a std::thread that is still joinable would end the whole program.
    SetEvent(release);
    waiting.join();
    CloseHandle(release);
    _close(fd);
    ASSERT_TRUE(delayed_dump_written());
    const std::string dump = read_text(temp / "threads.txt");
    EXPECT_NE(dump.find("(this thread)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Thread " + std::to_string(GetCurrentThreadId()) + ":"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Thread " + std::to_string(waiting_id.load()) + ":"), std::string::npos) << dump;
}

TEST(ShellOpen, AMissingFileIsAWholeSentence) {
    WindowsTempDir temp;
    try {
        open_with_default_program(temp / "missing" / "file.wav");
        FAIL() << "a missing file was opened";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.') << text;
    }
}

TEST(ScreenReaderDetection, FollowsTheSystemFlag) {
    // The flag belongs to the whole session, not to this process, so the value found is kept and
    // put back at the end.
    BOOL before = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENREADER, 0, &before, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENREADER, TRUE, nullptr, 0));
    EXPECT_TRUE(screen_reader_running());
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENREADER, FALSE, nullptr, 0));
    EXPECT_FALSE(screen_reader_running());
    SystemParametersInfoW(SPI_SETSCREENREADER, before, nullptr, 0);
}

TEST(AudioPlayer, AFileThatIsNoWavIsRefusedWithASentence) {
    WindowsTempDir temp;
    testing::write_text(temp / "song.wav", "not a wave file");
    auto player = make_audio_player();
    try {
        player->play(temp / "song.wav");
        FAIL() << "a file that is not a WAV file was played";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The recording could not be read as a PCM WAV file.");
    }
    // A refused file must leave the player idle, and stopping an idle player is allowed.
    EXPECT_FALSE(player->playing());
    EXPECT_NO_THROW(player->stop());
}

// The decoder takes only compressed recordings; PCM WAV files go the copying
// way, and anything else is not a recording.
TEST(AudioDecoding, LeavesFilesThatAreNoCompressedRecordingAlone) {
    WindowsTempDir temp;
    testing::write_text(temp / "notes.mp3", "not audio at all");
    // The header's 1, 2 and 4 multiply to the 8 bytes of data added here, so this is a complete
    // small WAV file and is not turned down for being damaged.
    testing::write_text(temp / "tone.wav", pcm_wav_header(1, 2, 8000, 4) + std::string(8, '\x10'));
    for (const char* name : {"notes.mp3", "tone.wav"}) {
        EXPECT_EQ(decode_excerpt(temp / name, temp / "excerpt.wav", 180.0), std::nullopt) << name;
        EXPECT_FALSE(fs::exists(temp / "excerpt.wav")) << name;
    }
}

}  // namespace
}  // namespace tarnwick::platform
