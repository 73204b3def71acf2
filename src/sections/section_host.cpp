/*
 * Clears the session's outputs together with the identifier of their production.
 */
#include "sections/section_host.h"

#include "sections/session.h"

namespace tarnwick {

void SectionHost::clear_outputs() {
    Session& state = session();
    state.outputs.clear();
    state.outputs_production_uuid.reset();
}

}  // namespace tarnwick
