/*
 * Translates between pairs of field name and label and the index-based ProcessingSelection, using
 * the table of processing choices. FIELDS and processing_choices() are read with the same index,
 * so their orders must match. Both directions treat entry 0 as the default that needs no mention.
 */
#include "processing_selection.h"

#include <gtest/gtest.h>

namespace tarnwick::testing {

ProcessingSelection select(const Choices& choices) {
    ProcessingSelection selection{};
    for (const auto& [field, label] : choices) {
        bool found = false;
        for (std::size_t index = 0; index < FIELDS.size(); ++index) {
            if (FIELDS[index] != field) continue;
            const auto& entries = processing_choices()[index].entries;
            for (std::size_t entry = 0; entry < entries.size(); ++entry) {
                if (entries[entry].label == label) {
                    selection[index] = entry;
                    found = true;
                }
            }
        }
        // The failure is recorded without stopping, so the remaining pairs are still applied.
        if (!found) ADD_FAILURE() << "No entry \"" << label << "\" in the field " << field;
    }
    return selection;
}

Choices describe(const ProcessingSelection& selection) {
    Choices choices;
    for (std::size_t index = 0; index < FIELDS.size(); ++index) {
        if (selection[index] == 0) continue;
        choices[std::string(FIELDS[index])] = processing_choices()[index].entries.at(selection[index]).label;
    }
    return choices;
}

}  // namespace tarnwick::testing
