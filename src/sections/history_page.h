#pragma once

// The History section: the productions of the account, loaded 100 at a time,
// newest first, with their files, their reports and their deletion. GUI
// thread only.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "record_texts/history_list.h"
#include "sections/section.h"
#include "service/service_types.h"

class wxButton;
class wxKeyEvent;

namespace tarnwick {

class ReadableList;
struct DeletionHandback;

// The fourth page of the main window. Owned by the notebook; `host` outlives it.
class HistoryPage : public Section {
public:
    // `auto_load` false keeps a visit from loading anything.
    HistoryPage(wxWindow* parent, SectionHost& host, bool auto_load);
    ~HistoryPage() override;

    wxWindow* shortcut_target(char letter) const override;
    // On a visit with a key, loads the newest productions unless History is
    // loaded already; the load runs once the notebook has settled and only
    // while History is still showing.
    void on_selected() override;

    // Replaces what a first visit runs (the newest productions' load);
    // tests count the loads through it.
    void set_loader(std::function<void()> loader) { loader_ = std::move(loader); }
    void set_auto_load(bool auto_load) { auto_load_ = auto_load; }
    bool loaded() const { return loaded_; }
    void set_loaded(bool loaded) { loaded_ = loaded; }

    const std::vector<nlohmann::json>& productions() const { return history_.records; }
    std::size_t offset() const { return history_.offset; }
    bool delete_pending() const { return delete_pending_; }
    ReadableList* list() const { return list_; }
    wxButton* load_older_button() const { return load_older_; }

    // The record of the selected row; without one says so in the status line
    // and focuses the list.
    std::optional<nlohmann::json> selected_history();
    // Rebuilds the rows and selects the row of `select_uuid`, else row
    // min(fallback, count - 1). The keyboard focus stays where it is.
    void render_history(const std::optional<std::string>& select_uuid, std::size_t fallback = 0);

    // The newest page, or with `more` the next older one.
    void on_history(bool more);
    void on_history_outputs();
    void on_history_download();
    // Asks, then deletes in the background; one deletion at a time.
    void on_history_delete();
    // Fetches the selected production, makes it the current one and shows
    // its report.
    void on_production_report();
    void on_history_menu();

private:
    bool showing() const;
    std::optional<std::string> selected_uuid() const;
    void select_row(std::size_t row);
    void append_rows(std::size_t first);
    void on_history_key(wxKeyEvent& event);
    void show_report(const std::string& title, const nlohmann::json& record);
    // Fetches the selected production under a progress window titled
    // `title`; nothing when there is no selection or the fetch failed.
    std::optional<ProductionRecord> load_selected_production(const std::string& title);
    void finish_delete(const std::string& uuid, std::size_t row, const std::string& title,
                       const std::optional<std::string>& error);

    HistoryList history_;
    std::function<void()> loader_;
    bool auto_load_;
    bool loaded_ = false;
    bool delete_pending_ = false;
    std::shared_ptr<DeletionHandback> handback_;

    wxButton* refresh_ = nullptr;
    ReadableList* list_ = nullptr;
    wxButton* open_files_ = nullptr;
    wxButton* download_all_ = nullptr;
    wxButton* delete_ = nullptr;
    wxButton* load_older_ = nullptr;
};

}  // namespace tarnwick
