/*
 * Turns production records into row texts and keeps the list consistent while older pages are
 * appended or productions deleted. Records stay as received JSON, matched by their uuid, while the
 * offset follows positions in the account's full list and can therefore differ from the number of
 * records held.
 */
#include "record_texts/history_list.h"

#include <algorithm>
#include <unordered_set>

#include "record_texts/report_text.h"
#include "service/record_text.h"

namespace tarnwick {

std::vector<std::string> history_row(const nlohmann::json& record) {
    std::string title;
    if (record.is_object()) {
        if (auto metadata = record.find("metadata"); metadata != record.end())
            title = text_member(*metadata, "title");
    }
    if (title.empty()) title = "Untitled production";

    bool multitrack = false;
    std::string status = text_member(record, "status_string");
    if (record.is_object()) {
        // Comparing with the JSON value true means that a number or a string here does not count
        // as multitrack and cannot throw.
        if (auto found = record.find("is_multitrack"); found != record.end()) multitrack = *found == true;
        // The number is a fallback for a missing status text: 3 is shown as "3".
        if (auto found = record.find("status"); status.empty() && found != record.end() && found->is_number())
            status = found->dump();
    }
    // Said as a person says a date; an unreadable one is shown as sent.
    const std::string created = text_member(record, "creation_time");
    return {title, multitrack ? "Multitrack" : "Singletrack", status,
            created.empty() ? created : readable_date_time(created)};
}

std::optional<std::size_t> history_selection(const std::vector<nlohmann::json>& history,
                                             const std::optional<std::string>& uuid, std::size_t fallback) {
    if (history.empty()) return std::nullopt;
    if (uuid) {
        for (std::size_t row = 0; row < history.size(); ++row) {
            if (text_member(history[row], "uuid") == *uuid) return row;
        }
    }
    // Keeps the selection near its old place when the record is gone: with 5 rows left, a fallback
    // of 7 selects row 4. The empty list was handled above, so the subtraction cannot wrap around.
    return std::min(fallback, history.size() - 1);
}

std::size_t HistoryList::apply_page(const nlohmann::json& page, std::size_t asked_offset, bool more) {
    const std::size_t received = page.is_array() ? page.size() : 0;
    // Repeats count too, because the offset is a position in the account's list. With 100 records
    // held, a page of 100 containing one repeat gives 199 records and an offset of 200.
    offset = asked_offset + received;
    if (!more) {
        records.clear();
        if (page.is_array()) records.assign(page.begin(), page.end());
        return 0;
    }
    const std::size_t first = records.size();
    if (!page.is_array()) return first;
    std::unordered_set<std::string> listed;
    for (const auto& record : records) listed.insert(text_member(record, "uuid"));
    for (const auto& record : page) {
        const std::string uuid = text_member(record, "uuid");
        // A record without an identifier cannot be a repeat of another.
        if (!uuid.empty() && !listed.insert(uuid).second) continue;
        records.push_back(record);
    }
    return first;
}

void HistoryList::remove(const std::string& uuid) {
    std::erase_if(records,
                  [&uuid](const nlohmann::json& record) { return text_member(record, "uuid") == uuid; });
    // The later productions move up one place after a deletion, so an offset of 100 becomes 99 and
    // the next page skips none. The check keeps the unsigned value from wrapping below zero.
    if (offset > 0) --offset;
}

}  // namespace tarnwick
