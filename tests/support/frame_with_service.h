#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "sections/status_area.h"
#include "settings/data_test_support.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace tarnwick::testing {

// A main window with temporary data folders, scripted prompts and service
// clients that reach the local test service. No key is held at first.
class FrameWithServiceTest : public ::testing::Test {
protected:
    TempDataLocations data;
    TempDir service_files;
    FakeAuphonic service{service_files.path()};
    ScriptedPrompts* prompts = nullptr;
    MainFrame* frame = nullptr;

    void SetUp() override {
        frame = make_frame(false);
        pump_events();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        pump_events(std::chrono::milliseconds(20));
    }

    // A new, shown main window; `prompts` then answers for it.
    MainFrame* make_frame(bool auto_start) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        auto* made = new MainFrame(auto_start, std::move(scripted));
        made->session().service_endpoint = {service.api_base(), service.ca_file().string()};
        made->session().output_folder = data.locations.home_folder / "outputs";
        made->Show();
        return made;
    }
};

}  // namespace tarnwick::testing
