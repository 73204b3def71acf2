#pragma once

// The "Programme information and artwork" button that the Singletrack and
// Multitrack pages share. GUI thread only.

#include <nlohmann/json.hpp>

class wxButton;
class wxWindow;

namespace tarnwick {

class SectionHost;

// Adds the button, named and helped, in a row of its own at the end of
// `page`'s sizer. Binds no handler. The page owns it.
wxButton* add_programme_details_button(wxWindow* page);

// Opens the programme details dialog on `details`; OK replaces them and says
// so on the status line, Cancel keeps them. The focus then returns to
// `button` (when given).
void edit_programme_details(SectionHost& host, nlohmann::json& details, wxWindow* button);

}  // namespace tarnwick
