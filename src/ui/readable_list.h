#pragma once

// A list that the user reads row by row. On GTK the toolkit's list control is
// self-drawn and a screen reader cannot read its rows; this one is a native
// tree view whose rows and cells assistive technology sees. GUI thread only.

#include <wx/dataview.h>
#include <wx/timer.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxStaticText;

namespace tarnwick {

// Named through the naming helpers, with a hidden label before it that
// carries its Alt shortcut (set_control_shortcut) and its name for a screen
// reader that names a control from the text before it. Multiple selection
// follows the native rules: the Arrow keys move and select, Control with the
// Arrow keys moves without selecting, Control+Space toggles the focused row,
// Shift extends. Owned by its parent.
class ReadableList : public wxDataViewListCtrl {
public:
    struct Column {
        std::string title;
        int width = 700;
    };

    ReadableList(wxWindow* parent, const std::string& accessible_name, const std::vector<Column>& columns,
                 bool multiple_selection = true);
    ~ReadableList() override;

    // Replaces every row with one row per entry (the first column's text),
    // in order; no row is selected afterwards. Linear in the number of rows.
    void set_rows(const std::vector<std::string>& rows);
    // Rows of several columns; missing cells are empty.
    void set_rows(const std::vector<std::vector<std::string>>& rows);
    // Rewrites the first column of every row in place when the number of
    // rows stays the same, so that the selection and the focused row stay as
    // they are; otherwise as set_rows.
    void update_rows(const std::vector<std::string>& rows);

    std::size_t row_count() const;
    // The selected rows, ascending.
    std::vector<long> selected_rows() const;
    // Makes `row` the focused row and selects exactly it (nothing for a row
    // that does not exist).
    void select_only(long row);
    // Selects exactly `rows` (those that exist) and makes `focus` the focused
    // row, or the first of `rows` when `focus` is not among them; nothing is
    // selected when no row of `rows` exists.
    void select_rows(const std::vector<long>& rows, long focus);

    // The row that has the keyboard focus within the list, or -1.
    long focused_row() const;
    // Calls `rested` with the focused row once the focus has stayed on it for
    // a moment after it moved there, entered the list or changed the
    // selection, while the list still has the focus; moving quickly through
    // rows reports only the row where the user stops. One handler; a later
    // call replaces it.
    void on_focused_row(std::function<void(long row)> rested);

    // The hidden label that holds the shortcut's mnemonic.
    wxStaticText* shortcut_label() const { return label_; }

private:
    wxStaticText* label_ = nullptr;
    std::size_t columns_ = 0;
    wxTimer focus_rest_;
    std::function<void(long row)> rested_;
    // Cleared first when the list goes: the native list still reports focus
    // moves while the toolkit takes it down.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarnwick
