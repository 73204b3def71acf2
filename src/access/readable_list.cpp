/*
 * Fills a native list with text rows and reads or sets its selection by row number. The
 * constructor fixes the number of columns, and set_rows fits each row to it.
 */
#include "access/readable_list.h"

#include <wx/stattext.h>

#include "access/control_annotations.h"
#include "access/naming.h"

namespace tarnwick {

namespace {

// Created before the list, whose native sibling order follows creation.
wxStaticText* hidden_label(wxWindow* parent, const std::string& accessible_name) {
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    // SetLabelText escapes ampersands, so one in the name is not taken for a mnemonic.
    label->SetLabelText(wxString::FromUTF8(accessible_name) + ":");
    label->Hide();
    return label;
}

}  // namespace

// The base is default-constructed and gets its native window only in Create, after the initialiser
// for label_ has run. That puts the label before the list among the parent's children.
ReadableList::ReadableList(wxWindow* parent, const std::string& accessible_name,
                           const std::vector<Column>& columns, bool multiple_selection)
    : wxDataViewListCtrl(), label_(hidden_label(parent, accessible_name)), columns_(columns.size()) {
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
           (multiple_selection ? wxDV_MULTIPLE : wxDV_SINGLE) | wxDV_ROW_LINES);
    for (const Column& column : columns) {
        AppendTextColumn(wxString::FromUTF8(column.title), wxDATAVIEW_CELL_INERT, column.width);
    }
    name(this, accessible_name);
    annotations(this)._field_label = label_;
}

void ReadableList::set_rows(const std::vector<std::string>& rows) {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    // Each text becomes a row of one cell; the other overload leaves further columns empty.
    for (const auto& row : rows) cells.push_back({row});
    set_rows(cells);
}

void ReadableList::set_rows(const std::vector<std::vector<std::string>>& rows) {
    Freeze();
    UnselectAll();
    DeleteAllItems();
    // One buffer serves all rows, so every cell is written each time, or a short row would show
    // the previous row's text. With three columns, {"a"} gives "a" and two empty cells; cells
    // beyond the last column are dropped.
    wxVector<wxVariant> values(columns_);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < columns_; ++column) {
            values[column] = wxVariant(column < row.size() ? wxString::FromUTF8(row[column]) : wxString());
        }
        AppendItem(values);
    }
    Thaw();
}

std::size_t ReadableList::row_count() const {
    return static_cast<std::size_t>(GetItemCount());
}

std::vector<long> ReadableList::selected_rows() const {
    // The helper takes a non-const window, hence the cast.
    return selected_indices(const_cast<ReadableList*>(this));
}

void ReadableList::select_only(long row) {
    // A row out of range leaves the present selection as it is.
    if (row < 0 || static_cast<std::size_t>(row) >= row_count()) return;
    const wxDataViewItem item = RowToItem(static_cast<int>(row));
    UnselectAll();
    SetCurrentItem(item);
    Select(item);
}

}  // namespace tarnwick
