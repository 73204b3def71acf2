#pragma once

// The History list without its window: the productions of the account as
// loaded page by page, the row texts, and what a load or a deletion does to
// the list. Any thread; the History page uses it on the GUI thread only.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Productions asked for by one load.
inline constexpr int HISTORY_PAGE_SIZE = 100;

// The four cells of a production's row: title ("Untitled production" when
// missing), "Multitrack" or "Singletrack", the status text (or the status
// number, or nothing) and the creation time as a person says it
// ("17 December 2026, 03:14"), or as sent when it is not a readable date.
std::vector<std::string> history_row(const nlohmann::json& record);

// The row of the first record with `uuid`; else min(fallback, size - 1);
// nothing for an empty list.
std::optional<std::size_t> history_selection(const std::vector<nlohmann::json>& history,
                                             const std::optional<std::string>& uuid, std::size_t fallback);

struct HistoryList {
    std::vector<nlohmann::json> records;
    // The offset the next older page is asked for at.
    std::size_t offset = 0;

    // Applies one page received for `asked_offset`: appended after the
    // records already held (skipping uuids already listed) when `more`, else
    // in place of them. Advances the offset by the number received, repeats
    // included. Returns the index of the first record added (0 after a
    // replacement). A reply that is not a list counts as an empty page.
    std::size_t apply_page(const nlohmann::json& page, std::size_t asked_offset, bool more);
    // Removes every record of `uuid` and steps the offset back by one.
    void remove(const std::string& uuid);
};

}  // namespace tarnwick
