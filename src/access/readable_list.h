#pragma once

// A list that the user reads row by row. On GTK the toolkit's list control is
// self-drawn and a screen reader cannot read its rows; this one is a native
// tree view whose rows and cells assistive technology sees. GUI thread only.

#include <wx/dataview.h>

#include <cstddef>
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

    // Replaces every row with one row per entry (the first column's text),
    // in order; no row is selected afterwards. Linear in the number of rows.
    void set_rows(const std::vector<std::string>& rows);
    // Rows of several columns; missing cells are empty.
    void set_rows(const std::vector<std::vector<std::string>>& rows);

    std::size_t row_count() const;
    // The selected rows, ascending.
    std::vector<long> selected_rows() const;
    // Makes `row` the focused row and selects exactly it (nothing for a row
    // that does not exist).
    void select_only(long row);

    // The hidden label that holds the shortcut's mnemonic.
    wxStaticText* shortcut_label() const { return label_; }

private:
    wxStaticText* label_ = nullptr;
    std::size_t columns_ = 0;
};

}  // namespace tarnwick
