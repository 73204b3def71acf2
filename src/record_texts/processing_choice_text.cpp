#include "record_texts/processing_choice_text.h"

#include <optional>

#include "help/help_topics.h"
#include "help/inherited_choice.h"

namespace tarnwick {

namespace {

using Json = nlohmann::json;

std::size_t index_of(ProcessingField field) {
    return static_cast<std::size_t>(field);
}

const ProcessingEntry& selected_entry(ProcessingField field, const ProcessingSelection& selection) {
    return processing_choice(field).entries.at(selection[index_of(field)]);
}

// The string that the selected entry writes under `key`, or an empty string.
std::string written(ProcessingField field, const ProcessingSelection& selection, const char* key) {
    const Json& writes = selected_entry(field, selection).writes;
    const auto found = writes.find(key);
    return found != writes.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The denoising method chosen explicitly ("dynamic", ...), or empty for "Use preset" and "Off".
std::string chosen_method(const ProcessingSelection& selection) {
    return written(ProcessingField::METHOD, selection, "denoisemethod");
}

// The label of a reduction amount's method-default entry under the chosen method.
std::string method_default_label(ProcessingField field, const std::string& method) {
    if (method == "dynamic" || method == "speech_isolation") return "Full";
    // The static denoiser has no breath reduction of its own.
    if (method == "static") return field == ProcessingField::BREATH ? "Method default" : "Full";
    if (method == "classic" && field == ProcessingField::NOISE_AMOUNT) return "Auto";
    return "Method default";
}

bool is_reduction(ProcessingField field) {
    return field == ProcessingField::NOISE_AMOUNT || field == ProcessingField::REVERB ||
           field == ProcessingField::BREATH || field == ProcessingField::HUM;
}

bool is_first_entry(ProcessingField field, const ProcessingSelection& selection) {
    return selection[index_of(field)] == 0;
}

bool switched_off(ProcessingField field, const ProcessingSelection& selection) {
    const ProcessingEntry& entry = selected_entry(field, selection);
    const auto own = entry.writes.find(entry.key);
    return own != entry.writes.end() && own->is_boolean() && !own->get<bool>();
}

std::string selected_label(ProcessingField field, const ProcessingSelection& selection, const Json& preset) {
    return entry_labels(field, selection, preset).at(selection[index_of(field)]);
}

// The closing remark of the four controls that depend on the denoising method.
std::string reduction_remark(ProcessingField field, const ProcessingSelection& selection) {
    const std::string method = chosen_method(selection);
    if (is_first_entry(ProcessingField::METHOD, selection) && !is_first_entry(field, selection)) {
        return "An explicit reduction choice enables denoising while leaving its method inherited. Choose a "
               "method explicitly if you want to control which treatment is used.";
    }
    if (switched_off(ProcessingField::METHOD, selection)) {
        return "Denoising is currently Off, so this choice will not be applied.";
    }
    if (field == ProcessingField::REVERB && method == "classic") {
        return "Classic denoising does not reduce room echo. Select Dynamic, Speech isolation or Static to "
               "use "
               "this treatment.";
    }
    if (field == ProcessingField::BREATH && (method == "static" || method == "classic")) {
        return "This denoising method does not reduce breaths. Select Dynamic or Speech isolation to use "
               "this "
               "treatment.";
    }
    if (field == ProcessingField::HUM &&
        (method == "dynamic" || method == "speech_isolation" || method == "static")) {
        return "This separate hum control is intended for Classic denoising. The selected method handles "
               "background noise itself.";
    }
    return {};
}

}  // namespace

nlohmann::json preset_algorithms(const PresetRecord* preset) {
    if (preset == nullptr || !preset->algorithms || !preset->algorithms->is_object()) return Json::object();
    return *preset->algorithms;
}

std::string loudness_unit(std::size_t measurement_entry, const nlohmann::json& preset_algorithms) {
    std::string method;
    const auto& entries = processing_choice(ProcessingField::LOUDNESS_METHOD).entries;
    if (measurement_entry == 0) {
        const auto saved = preset_algorithms.find("loudnessmethod");  // end() for a non-object
        if (saved != preset_algorithms.end() && saved->is_string()) method = saved->get<std::string>();
    } else if (measurement_entry < entries.size()) {
        method = entries[measurement_entry].writes.at("loudnessmethod").get<std::string>();
    }
    if (method == "rms") return "dB RMS";
    if (method == "program" || method == "dialog") return "LUFS";
    return "(preset units)";
}

std::vector<std::string> entry_labels(ProcessingField field, const ProcessingSelection& selection,
                                      const nlohmann::json& preset_algorithms) {
    const ProcessingChoice& choice = processing_choice(field);
    std::vector<std::string> labels;
    for (const ProcessingEntry& entry : choice.entries) labels.push_back(entry.label);
    if (field == ProcessingField::NOISE_AMOUNT || field == ProcessingField::REVERB ||
        field == ProcessingField::BREATH) {
        const std::string method = chosen_method(selection);
        for (std::size_t index = 1; index < choice.entries.size(); ++index) {
            if (choice.entries[index].writes.at(choice.entries[index].key) == 0) {
                labels[index] = method_default_label(field, method);
            }
        }
    } else if (field == ProcessingField::TARGET) {
        const std::string unit =
            loudness_unit(selection[index_of(ProcessingField::LOUDNESS_METHOD)], preset_algorithms);
        for (std::size_t index = 1; index < choice.entries.size(); ++index) {
            labels[index] = choice.entries[index].writes.at("loudnesstarget").dump() + " " + unit;
        }
    }
    return labels;
}

std::string processing_choice_help(ProcessingField field, const ProcessingSelection& selection,
                                   const nlohmann::json& preset_algorithms) {
    const std::string& label = processing_choice(field).label;
    const std::string selected = selected_label(field, selection, preset_algorithms);
    std::vector<std::string> context;
    std::string after;

    if (selected.starts_with("Use preset")) {
        if (const auto inherited = inherited_choice(label, preset_algorithms)) {
            context.push_back("Saved preset choice: " + *inherited + ".");
        }
    }
    if (is_reduction(field)) {
        context.push_back("Current denoising method: " +
                          selected_label(ProcessingField::METHOD, selection, preset_algorithms) + ".");
        if (is_first_entry(ProcessingField::METHOD, selection)) {
            if (const auto inherited = inherited_choice("Denoising method", preset_algorithms)) {
                context.push_back("Preset denoising method: " + *inherited + ".");
            }
        }
        after = reduction_remark(field, selection);
    }
    if ((field == ProcessingField::STRENGTH || field == ProcessingField::COMPRESSOR) &&
        switched_off(ProcessingField::LEVELER, selection)) {
        after = "The Adaptive leveler is currently Disabled, so this choice will not be applied.";
    }
    if ((field == ProcessingField::LOUDNESS_METHOD || field == ProcessingField::TARGET) &&
        switched_off(ProcessingField::NORMALIZATION, selection)) {
        after = "Loudness normalization is currently Disabled, so this choice will not be applied.";
    }
    if (field == ProcessingField::TARGET) {
        context.push_back("Current loudness measurement: " +
                          selected_label(ProcessingField::LOUDNESS_METHOD, selection, preset_algorithms) +
                          ".");
    }
    return choice_help(label, selected, context, after);
}

}  // namespace tarnwick
