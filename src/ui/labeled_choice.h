#pragma once

#include <cstddef>
#include <string>
#include <vector>

class wxChoice;
class wxSizer;
class wxWindow;

namespace tarnwick {

// A choice named `label` (its accessible name, window name and help-topic
// key) under the visible label "{label}:", which is created first so that
// the toolkit pairs it with this choice and not with the one after it.
// `entries` may be empty and filled later. The parent owns both. GUI thread only.
wxChoice* labeled_choice(wxWindow* parent, wxSizer* sizer, const std::string& label,
                         const std::vector<std::string>& entries = {});

// The position of `choice`'s selected entry; the first when none is selected.
std::size_t selected_index(const wxChoice* choice);

}  // namespace tarnwick
