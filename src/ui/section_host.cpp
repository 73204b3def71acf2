/*
 * Turns a failed attempt to get a service client into a focused status message and a null pointer,
 * and empties the session's listed outputs together with their production id.
 */
#include "ui/section_host.h"

#include "ui/progress_dialog.h"
#include "ui/session.h"

namespace tarnwick {

std::shared_ptr<AuphonicClient> SectionHost::client_or_report() {
    try {
        return client();
    } catch (...) {
        set_status(error_message(std::current_exception()), true);
        return nullptr;
    }
}

void SectionHost::clear_outputs() {
    Session& state = session();
    state.outputs.clear();
    state.outputs_production_uuid.reset();
}

}  // namespace tarnwick
