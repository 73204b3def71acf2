#pragma once

#include <wx/frame.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/auphonic_error.h"
#include "service/auphonic_client.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick::testing {

// A host of the tests' own for a page or a feature window, without a main
// window: a shown frame, scripted prompts and a session. It records what is
// asked of it and runs no work under a progress dialog. GUI thread only.
class RecordingHost : public SectionHost {
public:
    RecordingHost() : frame_(new wxFrame(nullptr, wxID_ANY, "Host")) { frame_->Show(); }
    ~RecordingHost() {
        frame_->Destroy();
        pump_events(std::chrono::milliseconds(20));
    }

    wxWindow& window() override { return *frame_; }
    Session& session() override { return session_; }
    Prompts& prompts() override { return prompts_; }
    void set_status(const std::string& message, bool focus, bool) override {
        status_ = message;
        status_focused = focus;
    }
    const std::string& status_message() const override { return status_; }
    // Without a key it refuses as the main window does once Options closed
    // without one; with a key, a client for the session's endpoint.
    std::shared_ptr<AuphonicClient> client() override {
        ++clients_made;
        if (!session_.api_key) throw AuphonicError("Save an Auphonic API key in Options first.");
        return std::make_shared<AuphonicClient>(*session_.api_key, AuphonicClient::DEFAULT_TIMEOUT,
                                                session_.service_endpoint);
    }
    std::optional<std::any> run_short(const std::string& title, Worker,
                                      const std::function<void(const std::any&)>&, bool) override {
        short_runs.push_back(title);
        return std::nullopt;
    }
    void production_complete(const nlohmann::json& record, bool = true) override {
        completed.push_back(record);
    }
    void load_all_presets(PresetTarget target, const std::optional<std::string>&, bool startup) override {
        loads.push_back({target, startup});
    }
    PresetChoice* preset_choice(PresetSection) override { return nullptr; }

    wxFrame* frame() const { return frame_; }

    ScriptedPrompts prompts_;
    bool status_focused = false;
    // Counts client() calls, refused ones too: a page that asks for none sends nothing.
    int clients_made = 0;
    std::vector<std::string> short_runs;
    std::vector<nlohmann::json> completed;
    std::vector<std::pair<PresetTarget, bool>> loads;

private:
    wxFrame* frame_;
    Session session_;
    std::string status_ = "Ready.";
};

}  // namespace tarnwick::testing
