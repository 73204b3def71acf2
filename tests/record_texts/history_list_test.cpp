/*
 * Checks the table row made from a production record, the list that collects pages of records, and
 * the choice of the selected row. Pages go in through apply_page, which replaces or appends,
 * returns the index where new records begin and moves the offset by the length of the page
 * received, not by what was kept. Removing a record steps the offset back.
 */
#include "record_texts/history_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

using nlohmann::json;

TEST(HistoryRow, WritesTheFourCellsOfAnyRecord) {
    // The cells are title, kind, status and date. The numeric status is used only when
    // status_string is missing or empty, as with 9 and 2.5, and a status given as text leaves the
    // cell empty. Likewise "true" as text does not count as multitrack, and a date that cannot be
    // read is shown unchanged.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"metadata": {"title": "Ep"}, "is_multitrack": true, "status_string": "Done",
             "status": 3, "creation_time": "2024-03-05T10:00:00Z"})",
         {"Ep", "Multitrack", "Done", "5 March 2024, 10:00"}},
        {R"({"metadata": {"title": "Late"}, "creation_time": "2026-12-17T03:14:33.000Z"})",
         {"Late", "Singletrack", "", "17 December 2026, 03:14"}},
        {R"({"metadata": {"title": "Day"}, "creation_time": "2026-12-17"})",
         {"Day", "Singletrack", "", "17 December 2026"}},
        {R"({"metadata": {"title": "Odd"}, "creation_time": "last Tuesday"})",
         {"Odd", "Singletrack", "", "last Tuesday"}},
        {R"({"metadata": {"title": ""}, "is_multitrack": "true", "status_string": "", "status": 9})",
         {"Untitled production", "Singletrack", "9", ""}},
        {R"({"metadata": null, "status": "3", "creation_time": 5})",
         {"Untitled production", "Singletrack", "", ""}},
        {R"({"metadata": "T", "status": 2.5})", {"Untitled production", "Singletrack", "2.5", ""}},
        {"[]", {"Untitled production", "Singletrack", "", ""}},
        {"null", {"Untitled production", "Singletrack", "", ""}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(history_row(json::parse(text)), expected) << text;
    }
}

// The uuids run from "u" plus first, so page(98, 4) holds u98 to u101.
json page(int first, int count) {
    json records = json::array();
    for (int i = first; i < first + count; ++i) records.push_back({{"uuid", "u" + std::to_string(i)}});
    return records;
}

TEST(HistoryListPages, ReplaceAppendSkipRepeatsAndAdvanceTheOffset) {
    HistoryList list;
    EXPECT_EQ(list.apply_page(page(0, 100), 0, false), 0u);
    EXPECT_EQ(list.records.size(), 100u);
    EXPECT_EQ(list.offset, 100u);

    // An older page entirely of productions already listed adds nothing but
    // still moves the offset on.
    EXPECT_EQ(list.apply_page(page(0, 100), list.offset, true), 100u);
    EXPECT_EQ(list.records.size(), 100u);
    EXPECT_EQ(list.offset, 200u);

    // A partly repeated page keeps the received order of the new ones;
    // records without an identifier are never taken for repeats.
    json mixed = page(98, 4);
    mixed.push_back({{"title", "no uuid"}});
    mixed.push_back({{"title", "no uuid either"}});
    // Six records arrive. u98 and u99 are repeats, so four are added and 100 becomes 104, while
    // the offset moves by all six, from 200 to 206.
    EXPECT_EQ(list.apply_page(mixed, 200, true), 100u);
    ASSERT_EQ(list.records.size(), 104u);
    EXPECT_EQ(list.records[100]["uuid"], "u100");
    EXPECT_EQ(list.records[101]["uuid"], "u101");
    EXPECT_EQ(list.offset, 206u);

    // Refresh replaces; a reply that is not a list is an empty page.
    list.apply_page(page(500, 3), 0, false);
    EXPECT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.offset, 3u);
    list.apply_page(json::object(), 0, false);
    EXPECT_TRUE(list.records.empty());
    EXPECT_EQ(list.offset, 0u);
}

TEST(HistoryListPages, RemovingStepsTheOffsetBackButNotBelowZero) {
    HistoryList list;
    list.apply_page(page(0, 3), 0, false);
    // Added directly, so there are 4 records while the offset stays at 3. Removing "u1" takes out
    // both copies, leaving 2, but steps the offset back only once, also to 2.
    list.records.push_back({{"uuid", "u1"}});
    list.remove("u1");
    EXPECT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.offset, 2u);
    list.offset = 0;
    list.remove("u0");
    EXPECT_EQ(list.offset, 0u);
}

TEST(HistorySelection, PrefersTheUuidThenTheFallbackClamped) {
    const std::vector<json> records = {{{"uuid", "a"}}, {{"uuid", "b"}}, {{"uuid", "c"}}};
    EXPECT_EQ(history_selection(records, "b", 0), 1u);
    EXPECT_EQ(history_selection(records, "gone", 2), 2u);
    // Row 7 is past the end of three records, so the last index, 2, is used.
    EXPECT_EQ(history_selection(records, "gone", 7), 2u);
    EXPECT_EQ(history_selection(records, std::nullopt, 0), 0u);
    // An empty list has no row to clamp to, so the result is no selection instead of 0.
    EXPECT_EQ(history_selection({}, "a", 0), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
