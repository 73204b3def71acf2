#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_auphonic.h"
#include "settings/data_test_support.h"
#include "support/recording_host.h"
#include "support/scripted_prompts.h"

namespace tarnwick::testing {

// A RecordingHost with temporary data folders and a key whose clients reach
// the local test service: for a page or a feature window without a main
// window. `prompts` answers for it, as in FrameWithServiceTest.
class HostWithServiceTest : public ::testing::Test {
protected:
    HostWithServiceTest() {
        host.session().api_key = "test-key";
        host.session().service_endpoint = {service.api_base(), service.ca_file().string()};
        host.session().output_folder = data.locations.home_folder / "outputs";
    }

    TempDataLocations data;
    TempDir service_files;
    FakeAuphonic service{service_files.path()};
    RecordingHost host;
    ScriptedPrompts* prompts = &host.prompts_;
};

}  // namespace tarnwick::testing
