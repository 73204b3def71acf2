#include "sections/history_page.h"

#include <wx/bookctrl.h>

#include "sections/section_host.h"
#include "sections/session.h"

namespace tarnwick {

HistoryPage::HistoryPage(wxWindow* parent, SectionHost& host, bool auto_load)
    : Section(parent, host, SectionKind::history), auto_load_(auto_load) {}

wxWindow* HistoryPage::shortcut_target(char) const {
    return nullptr;
}

void HistoryPage::on_selected() {
    if (!auto_load_ || loaded_ || !host().session().api_key) return;
    // Queued calls die with the page, so `this` is safe in them.
    CallAfter([this] {
        // The user may have moved on, or a load may have finished, meanwhile.
        if (!showing() || loaded_ || !loader_) return;
        loader_();
    });
}

bool HistoryPage::showing() const {
    const auto* book = dynamic_cast<const wxBookCtrlBase*>(GetParent());
    return book && book->GetCurrentPage() == this;
}

}  // namespace tarnwick
