#include <chrono>
#include <thread>

#include "base/build_settings.h"
#include "signing_key.h"
#include "update_fixture.h"
#include "updates/release.h"
#include "updates/update_http.h"

namespace tarnwick {
namespace {

using testing::MANIFEST_PATH;
using testing::sample_manifest;
using testing::UpdateTest;

class CheckForUpdate : public UpdateTest {
protected:
    std::string check_message() {
        return outcome_of([this] { check_for_update(cancel, recorder(), server); });
    }
};

TEST_F(CheckForUpdate, ReadsTheManifestWithFreshRequestAndHeaders) {
    fake.serve(MANIFEST_PATH, sample_manifest().dump());
    const Release release = check_for_update(cancel, recorder(), server);
    EXPECT_EQ(release.version, "2.7.0");
    EXPECT_EQ(release.url, "https://updates.test/TarnwickUpdates/TarnwickSetup-2.7.0.exe");
    EXPECT_EQ(messages, std::vector<std::string>{"Checking for updates."});

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, MANIFEST_PATH);
    EXPECT_EQ(requests[0].target.rfind(std::string(MANIFEST_PATH) + "?check=", 0), 0u) << requests[0].target;
    EXPECT_EQ(requests[0].header("User-Agent"), "Tarnwick/" TARNWICK_VERSION);
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].host, "updates.test");
}

TEST_F(CheckForUpdate, ManifestSizeLimit) {
    const std::string base = sample_manifest().dump();
    const std::string exact = base + std::string(65536 - base.size(), ' ');
    fake.serve(MANIFEST_PATH, exact);
    EXPECT_EQ(check_message(), "");
    fake.serve(MANIFEST_PATH, exact + " ");
    EXPECT_EQ(check_message(), "The update list is too large.");
    fake.serve(MANIFEST_PATH, exact + std::string(1 << 20, ' '));
    EXPECT_EQ(check_message(), "The update list is too large.");
}

TEST_F(CheckForUpdate, TranslatesFailures) {
    struct Case {
        const char* name;
        std::function<void()> script;
        const char* message;
    };
    const Case cases[] = {
        {"missing", [this] { fake.serve(MANIFEST_PATH, "gone", 404); },
         "The Tarnwick update service is not available yet. Please try again later."},
        {"server error", [this] { fake.serve(MANIFEST_PATH, "oops", 500); },
         "The update server could not be reached. Please try again later."},
        {"redirect without target", [this] { fake.serve(MANIFEST_PATH, "moved", 302); },
         "The update server could not be reached. Please try again later."},
        {"partial content", [this] { fake.serve(MANIFEST_PATH, sample_manifest().dump(), 206); },
         "The update server did not return a complete file."},
        {"not json", [this] { fake.serve(MANIFEST_PATH, "<html>maintenance</html>"); },
         "The server returned an unreadable update list. Please try again later."},
        {"not utf-8", [this] { fake.serve(MANIFEST_PATH, "{\"product\": \"Tarnw\xffick\"}"); },
         "The server returned an unreadable update list. Please try again later."},
        {"empty", [this] { fake.serve(MANIFEST_PATH, ""); },
         "The server returned an unreadable update list. Please try again later."},
        {"manifest rule", [this] { fake.serve(MANIFEST_PATH, R"({"product": "Other", "schema": 1})"); },
         "The server file is not a supported Tarnwick update list."},
        {"with byte-order mark",
         [this] { fake.serve(MANIFEST_PATH, "\xEF\xBB\xBF" + sample_manifest().dump()); }, ""},
    };
    for (const auto& item : cases) {
        item.script();
        EXPECT_EQ(check_message(), item.message) << item.name;
    }
}

TEST_F(CheckForUpdate, UnreachableHostIsAConnectionProblem) {
    server.connect_to = {"updates.test:443:127.0.0.1:1"};
    EXPECT_EQ(check_message(), "Could not check for updates. Check your internet connection and try again.");
}

TEST_F(CheckForUpdate, FollowsRedirectsOnlyInsideTheFolder) {
    fake.serve("/TarnwickUpdates/updates-2.json", sample_manifest().dump());
    fake.redirect(MANIFEST_PATH, 302, "https://www.updates.test/TarnwickUpdates/updates-2.json");
    EXPECT_EQ(check_message(), "");
    ASSERT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(fake.requests()[1].host, "www.updates.test");
    // A relative target is resolved against the address that answered.
    fake.redirect(MANIFEST_PATH, 307, "updates-2.json?from=relative");
    EXPECT_EQ(check_message(), "");
    EXPECT_EQ(fake.requests().back().target, "/TarnwickUpdates/updates-2.json?from=relative");

    const char* const outside =
        "The update must come from the Tarnwick update folder on updates.test using HTTPS.";
    for (const std::string location :
         {"https://elsewhere.test/TarnwickUpdates/updates-2.json", "https://updates.test/Other/updates.json",
          "http://updates.test/TarnwickUpdates/updates-2.json", "/TarnwickUpdates/sub/updates.json"}) {
        fake.redirect(MANIFEST_PATH, 301, location);
        const auto before = fake.requests().size();
        EXPECT_EQ(check_message(), outside) << location;
        // Refused before it was followed: only the redirecting request arrived.
        EXPECT_EQ(fake.requests().size(), before + 1) << location;
    }
    fake.redirect(MANIFEST_PATH, 307, "https://updates.test/TarnwickUpdates/up dates.json");
    EXPECT_EQ(check_message(), "The update address is not valid.");
}

TEST_F(CheckForUpdate, EndlessRedirectsStop) {
    fake.redirect(MANIFEST_PATH, 302, "https://updates.test/TarnwickUpdates/loop.json");
    fake.redirect("/TarnwickUpdates/loop.json", 302, "https://updates.test/TarnwickUpdates/loop.json");
    EXPECT_EQ(check_message(), "Could not check for updates. Check your internet connection and try again.");
    EXPECT_LE(fake.requests().size(), 12u);
}

TEST_F(CheckForUpdate, CancelBeforeStartSendsNothing) {
    fake.serve(MANIFEST_PATH, sample_manifest().dump());
    cancel.set();
    EXPECT_EQ(check_message(), "cancelled");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(CheckForUpdate, CancelEndsASlowManifest) {
    fake.serve_slowly(MANIFEST_PATH, 60000, 10, std::chrono::milliseconds(20));
    std::thread canceller([this] {
        while (fake.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.set();
    });
    EXPECT_EQ(check_message(), "cancelled");
    canceller.join();
}

class SignedCheck : public CheckForUpdate {
protected:
    SignedCheck() { server.signing_key = key.public_hex; }
    testing::SigningKey key;
};

TEST_F(SignedCheck, NeedsAValidSignatureOfTheExactBytes) {
    const std::string manifest = sample_manifest().dump();
    fake.serve(MANIFEST_PATH, manifest);
    EXPECT_EQ(check_message(),
              "The update list is not signed, so it cannot be trusted. Nothing has been downloaded.");

    const char* const invalid =
        "The update list's signature is not valid, so it cannot be trusted. Nothing has been downloaded.";
    fake.serve(std::string(MANIFEST_PATH) + ".sig", testing::SigningKey().sign(manifest));
    EXPECT_EQ(check_message(), invalid);
    fake.serve(std::string(MANIFEST_PATH) + ".sig", key.sign(manifest + "\n"));
    EXPECT_EQ(check_message(), invalid);
    fake.serve(std::string(MANIFEST_PATH) + ".sig", key.sign(manifest) + "trailing");
    EXPECT_EQ(check_message(), invalid);

    fake.serve(std::string(MANIFEST_PATH) + ".sig", key.sign(manifest));
    EXPECT_EQ(check_message(), "");
}

TEST_F(SignedCheck, SignatureComesBeforeAnyFieldIsRead) {
    // A manifest that breaks a rule but is unsigned reports the signature, not the rule.
    fake.serve(MANIFEST_PATH, R"({"product": "Other"})");
    fake.serve(std::string(MANIFEST_PATH) + ".sig", std::string(64, 'x'));
    EXPECT_EQ(
        check_message(),
        "The update list's signature is not valid, so it cannot be trusted. Nothing has been downloaded.");
}

}  // namespace
}  // namespace tarnwick
