#pragma once

// The History section: the productions of the account. For now an empty page
// that loads through a loader set from outside on the first visit. GUI
// thread only.

#include <functional>

#include "sections/section.h"

namespace tarnwick {

// The fourth page of the main window. Owned by the notebook; `host` outlives it.
class HistoryPage : public Section {
public:
    // `auto_load` false keeps a visit from loading anything.
    HistoryPage(wxWindow* parent, SectionHost& host, bool auto_load);

    wxWindow* shortcut_target(char letter) const override;
    // On a visit with a key, loads through the loader unless History is
    // loaded already; the load runs once the notebook has settled and only
    // while History is still showing.
    void on_selected() override;

    // Loads History as its Refresh button does. While unset, visiting History
    // loads nothing.
    void set_loader(std::function<void()> loader) { loader_ = std::move(loader); }
    void set_auto_load(bool auto_load) { auto_load_ = auto_load; }
    bool loaded() const { return loaded_; }
    void set_loaded(bool loaded) { loaded_ = loaded; }

private:
    bool showing() const;

    std::function<void()> loader_;
    bool auto_load_;
    bool loaded_ = false;
};

}  // namespace tarnwick
