/*
 * Creates a choice with its caption and ties the two together through the choice's annotation
 * record, which add_labeled and set_control_shortcut read.
 */
#include "ui/labeled_choice.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/control_annotations.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

wxChoice* labeled_choice(wxWindow* parent, wxSizer* sizer, const std::string& label,
                         const std::vector<std::string>& entries) {
    auto* caption = new wxStaticText(parent, wxID_ANY, wx(label + ":"));
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const std::string& entry : entries) choice->Append(wx(entry));
    // Set before add_labeled, which would otherwise create a second caption.
    annotations(choice)._field_label = caption;
    name(choice, label);
    add_labeled(parent, sizer, caption->GetLabel(), choice);
    return choice;
}

std::size_t selected_index(const wxChoice* choice) {
    const int selected = choice->GetSelection();
    // wxNOT_FOUND is -1, which the cast would turn into a huge index; an empty choice gives 0 too.
    return selected == wxNOT_FOUND ? 0 : static_cast<std::size_t>(selected);
}

}  // namespace tarnwick
