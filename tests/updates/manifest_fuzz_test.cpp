/*
 * Feeds parse_manifest thousands of damaged manifests and checks that it either refuses with an
 * UpdateError or returns a release that obeys the rules. The first test changes values inside the
 * JSON tree, so the damage reaches the manifest rules directly; the second changes bytes of the
 * text, so the JSON parser sees it first. Fixed seeds make a failing round repeatable, and a
 * counter in each test proves that some rounds got past the refusals.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/update_error.h"
#include "manifest_samples.h"
#include "updates/release.h"
#include "updates/trusted_url.h"
#include "updates/version_numbers.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// Random mutations of a valid manifest: each parse either gives a release that
// keeps every promise of the rules, or fails with an UpdateError, never
// anything else.
TEST(ParseManifestFuzz, EveryOutcomeKeepsTheRules) {
    std::mt19937 random(20261216);
    // Wrong types and near misses: 1.0 beside the integer 1, 1073741825 just above the 1 GiB size
    // limit, a string longer than a digest, and an address with the right host and folder but the
    // wrong file name.
    const std::vector<json> values = {nullptr,
                                      true,
                                      false,
                                      0,
                                      1,
                                      -1,
                                      1.0,
                                      65536,
                                      1073741825,
                                      "",
                                      "1",
                                      "2.7.0",
                                      "Tarnwick",
                                      json::array(),
                                      json::object(),
                                      std::string(70, 'a'),
                                      "https://updates.test/TarnwickUpdates/x.exe"};
    // Each entry is a path of keys from the top level. The sample has no installer arguments, so
    // writing any value there must lead to a refusal, while erasing them changes nothing.
    const std::vector<std::vector<std::string>> places = {{"product"},
                                                          {"schema"},
                                                          {"version"},
                                                          {"message"},
                                                          {"installer"},
                                                          {"installer", "url"},
                                                          {"installer", "sha256"},
                                                          {"installer", "size"},
                                                          {"installer", "arguments"}};
    int accepted = 0;
    for (int round = 0; round < 5000; ++round) {
        json manifest = testing::sample_manifest();
        // One to three changes, which may hit the same place twice or build on each other.
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) {
            const auto& place = places[random() % places.size()];
            json* target = &manifest;
            // Walks to the parent of the last key; for a one-key path such as "version" it stays
            // at the top level. If an earlier change erased "installer", the lookup creates it
            // again as null.
            for (std::size_t k = 0; k + 1 < place.size() && target->is_object(); ++k)
                target = &(*target)[place[k]];
            // The parent may now be null, a number or an array, where setting a key would throw,
            // so this change is skipped.
            if (!target->is_object()) continue;
            if (random() % 4 == 0) {
                target->erase(place.back());
            } else if (place.back() == "url" && random() % 2 == 0) {
                // A missing or non-string address becomes an empty string, and the test below
                // keeps the remainder from dividing by zero. New characters stay under 128, so the
                // text remains valid UTF-8 but can hold control characters.
                std::string url = (*target)[place.back()].is_string()
                                      ? (*target)[place.back()].get<std::string>()
                                      : std::string();
                if (!url.empty()) url[random() % url.size()] = static_cast<char>(random() % 128);
                (*target)[place.back()] = url;
            } else {
                (*target)[place.back()] = values[random() % values.size()];
            }
        }
        // Only UpdateError is caught, so any other exception, such as a JSON type error, fails the
        // test.
        try {
            const Release release = parse_manifest(manifest, testing::SAMPLE_SERVER);
            ++accepted;
            // The accepted fields are put through the same checks again, so a release cannot carry
            // a version or address that would be refused on its own.
            EXPECT_NO_THROW(version_numbers(release.version));
            EXPECT_NO_THROW(trusted_url(release.url, testing::SAMPLE_SERVER));
            EXPECT_EQ(release.sha256.size(), 64u);
            EXPECT_GE(release.size, 1u);
            EXPECT_LE(release.size, MAX_INSTALLER);
            EXPECT_FALSE(manifest["installer"].contains("arguments"));
        } catch (const UpdateError&) {
        }
    }
    // Without this the test would also pass if every manifest were refused.
    EXPECT_GT(accepted, 0);
}

// Random bytes changed in the manifest's text: parsing the text either fails
// or gives a value that parse_manifest accepts or refuses with its message.
TEST(ParseManifestFuzz, DamagedTextIsRefusedOrKeepsTheRules) {
    std::mt19937 random(4099);
    // Indented output, so some of the changed bytes fall on whitespace between the values.
    const std::string text = testing::sample_manifest().dump(2);
    int parsed = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string damaged = text;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        // Declared outside the try block because the parsed value is used after it.
        json manifest;
        try {
            manifest = json::parse(damaged);
        } catch (const json::exception&) {
            // Text that is not JSON is an expected outcome; it ends the round without being
            // counted.
            continue;
        }
        ++parsed;
        try {
            const Release release = parse_manifest(manifest, testing::SAMPLE_SERVER);
            EXPECT_NO_THROW(trusted_url(release.url, testing::SAMPLE_SERVER));
            // The digest must come out in lowercase even where the damage put an uppercase digit
            // into it.
            EXPECT_EQ(release.sha256.find_first_not_of("0123456789abcdef"), std::string::npos);
        } catch (const UpdateError&) {
        }
    }
    // Shows that some damaged texts were still JSON and reached parse_manifest.
    EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace tarnwick
