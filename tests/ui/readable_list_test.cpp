// A list's rows as assistive technology reads them, on the ATK objects that
// AT-SPI serves: what a rewritten row says must be what it shows.
#include "ui/readable_list.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "support/gui_test_support.h"

namespace tarnwick {
namespace {

// The accessible of the native tree view inside the list.
AtkObject* table_of(ReadableList* list) {
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(list->GetHandle()));
    return gtk_widget_get_accessible(view);
}

// The name and the text of the accessible cell of `row`, `column`, as a
// screen reader asks for them, each read afresh.
struct CellReading {
    std::string name;
    std::string text;
};

CellReading read_cell(ReadableList* list, int row, int column) {
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table_of(list)), row, column);
    CellReading reading;
    if (cell == nullptr) return reading;
    if (const char* name = atk_object_get_name(cell)) reading.name = name;
    if (ATK_IS_TEXT(cell)) {
        gchar* text = atk_text_get_text(ATK_TEXT(cell), 0, -1);
        if (text) reading.text = text;
        g_free(text);
    }
    g_object_unref(cell);
    return reading;
}

class ReadableListTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Rows");
        list = new ReadableList(frame, "Tracks", {{"Track", 500}});
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        frame->Destroy();
        testing::pump_events();
    }

    // Every row's accessible name and text against what the list shows.
    void expect_rows_read_as_shown(const std::string& after) {
        for (unsigned row = 0; row < list->row_count(); ++row) {
            const std::string shown = list->GetTextValue(row, 0).utf8_string();
            const CellReading reading = read_cell(list, static_cast<int>(row), 0);
            EXPECT_EQ(reading.name, shown) << "row " << row << " after " << after;
            EXPECT_EQ(reading.text, shown) << "row " << row << " after " << after;
        }
    }

    wxFrame* frame = nullptr;
    ReadableList* list = nullptr;
};

// Each edit rewrites some rows in place, the focused and selected one among
// them; the cells are read before and after, as a screen reader that has
// already seen the rows would have them cached.
TEST_F(ReadableListTest, RowsRewrittenInPlaceAreReadAsTheyAreShown) {
    list->set_rows(std::vector<std::string>{"host 1; preset role; preset gain",
                                            "host 2; preset role; preset gain",
                                            "music; preset role; preset gain"});
    list->SetFocus();
    list->select_only(1);
    testing::pump_events();
    expect_rows_read_as_shown("set_rows");

    const std::vector<std::vector<std::string>> edits = {
        {"host 1; preset role; preset gain", "host 2; foreground; -6 dB", "music; preset role; preset gain"},
        {"host 1; background; preset gain", "host 2; foreground; -6 dB", "music; ducking; +3 dB"},
        {"host 1; background; preset gain", "host 2; foreground; -6 dB", "music; ducking; +3 dB"},
        {"host 1; preset role; preset gain", "host 2; preset role; preset gain", "music; preset role; 0 dB"},
    };
    for (std::size_t edit = 0; edit < edits.size(); ++edit) {
        list->update_rows(edits[edit]);
        testing::pump_events();
        expect_rows_read_as_shown("edit " + std::to_string(edit + 1));
        EXPECT_EQ(list->selected_rows(), std::vector<long>{1}) << "edit " << edit + 1;
        EXPECT_EQ(list->focused_row(), 1) << "edit " << edit + 1;
    }
}

}  // namespace
}  // namespace tarnwick
