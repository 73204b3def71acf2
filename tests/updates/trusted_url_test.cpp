#include "updates/trusted_url.h"

#include <gtest/gtest.h>

#include "base/update_error.h"

namespace tarnwick {
namespace {

const UpdateServer SERVER{"updates.example.org", "", {}, "", 30};
const char* const OUTSIDE_EXAMPLE_ORG =
    "The update must come from the Tarnwick update folder on updates.example.org using HTTPS.";
const char* const INVALID = "The update address is not valid.";

std::string message_for(const std::string& url) {
    try {
        EXPECT_EQ(trusted_url(url, SERVER), url);
        return "";
    } catch (const UpdateError& error) {
        return error.what();
    }
}

TEST(TrustedUrl, AcceptsAddressesInTheUpdateFolder) {
    for (const char* url : {
             "https://updates.example.org/TarnwickUpdates/TarnwickSetup-2.7.0.exe",
             "https://www.updates.example.org/TarnwickUpdates/TarnwickSetup-2.7.0.exe",
             "https://UPDATES.Example.ORG/TarnwickUpdates/updates.json",
             "https://updates.example.org:443/TarnwickUpdates/updates.json",
             "https://updates.example.org/TarnwickUpdates/updates.json?check=123",
             "HTTPS://updates.example.org/TarnwickUpdates/a_b-c.d",
             "https://updates.example.org/TarnwickUpdates/...",
         }) {
        EXPECT_EQ(message_for(url), "") << url;
    }
}

TEST(TrustedUrl, RefusesEverythingOutsideTheFolder) {
    struct Case {
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        {"http://updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"ftp://updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://evil.updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org.evil.test/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://www.www.updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org:8443/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org:0443x/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org:443:443/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org?/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://user@updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://user:secret@updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://@updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/setup.exe#part", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/setup.exe#", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/sub/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/.", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/..", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/../setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/tarnwickupdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/Other/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/set%75p.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/setup~.exe", OUTSIDE_EXAMPLE_ORG},
        {"https:/updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https:///updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"//updates.example.org/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://[::1]/TarnwickUpdates/setup.exe", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/setup\xc3\xa9.exe", OUTSIDE_EXAMPLE_ORG},
        {"", OUTSIDE_EXAMPLE_ORG},
        {"https://updates.example.org/TarnwickUpdates/set up.exe", INVALID},
        {"https://updates.example.org/TarnwickUpdates/setup.exe\n", INVALID},
        {"https://updates.example.org/TarnwickUpdates/setup.exe\t", INVALID},
        {"https://updates.example.org\\TarnwickUpdates\\setup.exe", INVALID},
        {"https://updates.example.org/TarnwickUpdates/\x7fsetup.exe", OUTSIDE_EXAMPLE_ORG},
    };
    for (const auto& item : cases) EXPECT_EQ(message_for(item.url), item.message) << item.url;
}

TEST(TrustedUrl, MessageNamesTheConfiguredHost) {
    const UpdateServer other{"downloads.test", "", {}, "", 30};
    try {
        trusted_url("https://updates.example.org/TarnwickUpdates/setup.exe", other);
        FAIL() << "accepted another host";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(error.what(),
                     "The update must come from the Tarnwick update folder on downloads.test using HTTPS.");
    }
}

TEST(TrustedUrl, HostOfTheBuildSettingDropsSchemeAndPath) {
    EXPECT_EQ(host_of_base("https://auphonic.com"), "auphonic.com");
    EXPECT_EQ(host_of_base("https://Updates.Example.org/"), "updates.example.org");
    EXPECT_EQ(update_base(SERVER), "https://updates.example.org/TarnwickUpdates/");
    EXPECT_EQ(manifest_url(SERVER), "https://updates.example.org/TarnwickUpdates/updates.json");
}

}  // namespace
}  // namespace tarnwick
