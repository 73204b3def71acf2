/*
 * Checks the table that turns a request's method and path into a phrase for error messages. The
 * phrase has to fit after "Could not", as in "Could not create the production", so it starts with
 * a lower-case verb and has no full stop.
 */
#include "service/request_purpose.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(RequestPurpose, NamesEveryRequestOfTheClientInWords) {
    struct Case {
        const char* method;
        const char* path;
        const char* purpose;
    };
    // The method matters as much as the path, since production/Ab3.json has three purposes. The
    // query string does not affect the result. An empty identifier, as in production/.json,
    // matches no entry and gets the general phrase.
    const Case cases[] = {
        {"GET", "productions.json?limit=100&offset=0&minimal_data=1", "load the production history"},
        {"POST", "productions.json", "create the production"},
        {"GET", "presets.json?limit=100&preset_type=all_presets", "load the presets"},
        {"POST", "presets.json", "create the preset"},
        {"GET", "user.json", "load the account information"},
        {"GET", "production/Ab3.json", "check the production"},
        {"POST", "production/Ab3.json", "update the production"},
        {"DELETE", "production/Ab3.json", "delete the production"},
        {"POST", "production/Ab3/upload.json", "upload the recordings"},
        {"POST", "production/Ab3/start.json", "start the processing"},
        {"POST", "production/Ab3/stop.json", "stop the processing"},
        {"DELETE", "production/Ab3/output_files.json", "set the production's output file"},
        {"POST", "preset/P1.json", "save the preset"},
        {"DELETE", "preset/P1.json", "delete the preset"},
        {"POST", "preset/P1/algorithms.json", "save the preset's processing settings"},
        // Anything else, or a path that only looks like one of them.
        {"GET", "info/algorithms.json", "reach Auphonic"},
        {"GET", "production/.json", "reach Auphonic"},
        {"GET", "production/Ab3/other.json", "reach Auphonic"},
        {"GET", "", "reach Auphonic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(request_purpose(c.method, c.path), c.purpose) << c.method << " " << c.path;
    }
}

}  // namespace
}  // namespace tarnwick
