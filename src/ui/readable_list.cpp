/*
 * Fills a native list with rows of text and reports the row on which the keyboard focus comes to
 * rest. Callers work in row indices, which are turned into data view items for the toolkit. New
 * content either rebuilds the list or, when the row count is unchanged, rewrites only the texts
 * that differ. Focus moves and selection changes restart one shared one-shot timer, whose expiry
 * calls the handler.
 */
#include "ui/readable_list.h"

#include <wx/stattext.h>

#include "platform/list_cursor.h"
#include "ui/control_annotations.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// Long enough for a key held down or pressed in quick succession, short
// enough to follow the row the user stopped on at once.
constexpr int FOCUS_REST_MS = 300;

// Created before the list, whose native sibling order follows creation.
wxStaticText* hidden_label(wxWindow* parent, const std::string& accessible_name) {
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    label->SetLabelText(wx(accessible_name) + ":");
    label->Hide();
    return label;
}

}  // namespace

// The base is default-constructed and Create is called in the body, so that hidden_label, run in
// the initializer list, makes the label before the native list exists.
ReadableList::ReadableList(wxWindow* parent, const std::string& accessible_name,
                           const std::vector<Column>& columns, bool multiple_selection)
    : wxDataViewListCtrl(), label_(hidden_label(parent, accessible_name)), columns_(columns.size()) {
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
           (multiple_selection ? wxDV_MULTIPLE : wxDV_SINGLE) | wxDV_ROW_LINES);
    for (const Column& column : columns) {
        AppendTextColumn(wx(column.title), wxDATAVIEW_CELL_INERT, column.width);
    }
    name(this, accessible_name);
    annotations(this)._field_label = label_;
}

ReadableList::~ReadableList() {
    *alive_ = false;
}

void ReadableList::set_rows(const std::vector<std::string>& rows) {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) cells.push_back({row});
    set_rows(cells);
}

void ReadableList::set_rows(const std::vector<std::vector<std::string>>& rows) {
    Freeze();
    UnselectAll();
    DeleteAllItems();
    // One buffer serves all rows, so every cell is overwritten each time: with three columns,
    // {"a"} gives "a" and two empty cells, and a fourth cell would be ignored.
    wxVector<wxVariant> values(columns_);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < columns_; ++column) {
            values[column] = wxVariant(column < row.size() ? wx(row[column]) : wxString());
        }
        AppendItem(values);
    }
    Thaw();
}

void ReadableList::update_rows(const std::vector<std::string>& rows) {
    if (rows.size() != row_count()) return set_rows(rows);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const wxString text = wx(rows[row]);
        if (GetTextValue(static_cast<unsigned>(row), 0) == text) continue;
        SetTextValue(text, static_cast<unsigned>(row), 0);
        // A changed value only redraws the cell on GTK; a changed row is
        // announced to the native model, whose accessible cells then read
        // the new text.
        GetStore()->RowChanged(static_cast<unsigned>(row));
    }
}

long ReadableList::focused_row() const {
    const wxDataViewItem item = GetCurrentItem();
    return item.IsOk() ? ItemToRow(item) : -1;
}

void ReadableList::on_focused_row(std::function<void(long row)> rested) {
    // The timer binding reads rested_ when it fires, so replacing a handler needs only the new
    // function, not a second set of bindings.
    const bool watching = static_cast<bool>(rested_);
    rested_ = std::move(rested);
    if (watching) return;
    focus_rest_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        const long row = focused_row();
        if (row >= 0 && rested_ && HasFocus()) rested_(row);
    });
    // The callback holds its own copy of alive_, so it can test the flag even after the list is
    // destroyed, before touching any member.
    platform::watch_focused_row(this, [this, alive = alive_] {
        if (*alive) focus_rest_.StartOnce(FOCUS_REST_MS);
    });
    // Control+Space changes the selection without moving the focused row.
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        event.Skip();
        // Starting a running timer restarts it: changes at 0, 100 and 200 ms give one report at
        // about 500 ms.
        focus_rest_.StartOnce(FOCUS_REST_MS);
    });
}

std::size_t ReadableList::row_count() const {
    return static_cast<std::size_t>(GetItemCount());
}

std::vector<long> ReadableList::selected_rows() const {
    return selected_indices(const_cast<ReadableList*>(this));
}

void ReadableList::select_rows(const std::vector<long>& rows, long focus) {
    wxDataViewItemArray items;
    long current = -1;
    for (const long row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= row_count()) continue;
        items.Add(RowToItem(static_cast<int>(row)));
        // The first valid row stands in until focus turns up: in a list of 8, rows {2, 5, 9} with
        // focus 5 end at 5, and with focus 9 at 2.
        if (current < 0 || row == focus) current = row;
    }
    UnselectAll();
    if (current < 0) return;
    SetCurrentItem(RowToItem(static_cast<int>(current)));
    SetSelections(items);
}

void ReadableList::select_only(long row) {
    // Checked before anything is cleared, so an invalid row leaves the present selection alone,
    // whereas select_rows clears it.
    if (row < 0 || static_cast<std::size_t>(row) >= row_count()) return;
    const wxDataViewItem item = RowToItem(static_cast<int>(row));
    UnselectAll();
    SetCurrentItem(item);
    Select(item);
}

}  // namespace tarnwick
