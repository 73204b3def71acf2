/*
 * Checks the search for a running Orca against a made-up process directory, and the accessibility
 * query against a bus address with no socket behind it, so the results do not depend on what runs
 * on the desktop.
 */
#include "platform/screen_reader_detection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tarnwick::platform {
namespace {

void add_process(const std::filesystem::path& proc, const std::string& pid, const std::string& name) {
    std::filesystem::create_directories(proc / pid);
    std::ofstream(proc / pid / "comm") << name << "\n";
}

TEST(ScreenReaderDetectionTest, FindsOnlyAnOrcaProcessOfTheUser) {
    testing::TempDir proc;
    add_process(proc.path(), "17", "bash");
    add_process(proc.path(), "self", "orca");  // not a process number
    add_process(proc.path(), "23", "orca-helper");
    // This process created the directories, so the owner matches and only the names can rule them
    // out. "orca-helper" shows that a name merely starting with "orca" is not enough.
    EXPECT_FALSE(orca_process_running(::getuid(), proc.path()));
    add_process(proc.path(), "42", "orca");
    EXPECT_TRUE(orca_process_running(::getuid(), proc.path()));
    EXPECT_FALSE(orca_process_running(::getuid() + 1, proc.path()));  // another user's Orca
    EXPECT_FALSE(orca_process_running(::getuid(), proc.path() / "missing"));
}

TEST(ScreenReaderDetectionTest, NoBusMeansNoAnswer) {
    testing::TempDir dir;
    const std::string address = "unix:path=" + (dir.path() / "no-bus").string();
    testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    EXPECT_EQ(atspi_screen_reader_enabled(std::chrono::milliseconds(200)), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::platform
