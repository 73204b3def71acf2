#include "platform/process_protection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace tarnwick::platform {
namespace {

// The "Core" line of /proc/self/limits, as the kernel reports it.
std::string core_limit_line() {
    std::ifstream in("/proc/self/limits");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Max core file size", 0) == 0) return line;
    }
    return "";
}

TEST(ProcessProtectionTest, CoreDumpsAreOffAndStayOff) {
    // In a child, so that this test process keeps its own settings.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        disable_core_dumps();
        const std::string line = core_limit_line();
        const bool off = !core_dumps_possible() && line.find(" 0 ") != std::string::npos &&
                         line.find("unlimited") == std::string::npos;
        _exit(off ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarnwick::platform
