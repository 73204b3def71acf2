/*
 * Checks that the self-test switch is recognised only by its exact spelling, at any position after
 * the program name.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

TEST(CommandLine, SelfTestIsChosenByTheExactSwitchAnywhere) {
    struct Case {
        std::vector<const char*> argv;
        bool self_test;
    };
    const Case cases[] = {
        {{"tarnwick"}, false},
        {{"tarnwick", "--self-test"}, true},
        {{"tarnwick", "file.wav", "--verbose", "--self-test"}, true},
        {{"tarnwick", "--self-tests"}, false},
        {{"tarnwick", "--SELF-TEST"}, false},
        {{"tarnwick", "-self-test", "self-test"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wants_self_test(int(c.argv.size()), c.argv.data()), c.self_test) << c.argv.back();
    }
}

TEST(CommandLine, ProgramNameIsNotAnArgument) {
    // With a count of 1 the switch sits in slot 0, the program name's place, so it must not be
    // seen.
    const char* argv[] = {"--self-test"};
    EXPECT_FALSE(wants_self_test(1, argv));
}

}  // namespace
}  // namespace tarnwick
