/*
 * Turns a production record into what the window shows: the outputs, a line for each, a status
 * message and two focus flags. completion_view first keeps the outputs that can be downloaded,
 * then builds the message from the download results that the run may have added to the record.
 */
#include "runs/production_result.h"

#include "base/counted_text.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// The members of a list member that are text, in order.
std::vector<std::string> text_list(const json& record, const char* key) {
    // A record that is no object, a missing key or a value that is no list gives an empty list, so
    // callers can count the result without checks of their own.
    std::vector<std::string> texts;
    if (!record.is_object()) return texts;
    auto found = record.find(key);
    if (found == record.end() || !found->is_array()) return texts;
    for (const auto& item : *found) {
        if (item.is_string()) texts.push_back(item.get<std::string>());
    }
    return texts;
}

}  // namespace

std::string upload_confirmation_text(const std::string& files, bool programme_details) {
    return "The app will upload " + files +
           (programme_details ? " and any programme information or cover artwork you selected" : "") +
           " to Auphonic for online processing. Auphonic account credits may apply. Continue?";
}

CompletionView completion_view(const ProductionRecord& record, const std::filesystem::path& output_folder) {
    CompletionView view;
    if (record.is_object() && record.contains("output_files") && record["output_files"].is_array()) {
        for (const auto& file : record["output_files"]) {
            if (!text_member(file, "download_url").empty()) view.outputs.push_back(file);
        }
    }
    if (view.outputs.empty()) {
        view.lines = {NO_DOWNLOADABLE_OUTPUTS};
        view.message = NO_DOWNLOADABLE_OUTPUTS;
        view.focus_status = true;
        return view;
    }
    for (const auto& file : view.outputs) {
        std::string name = text_member(file, "filename");
        std::string size = text_member(file, "size_string");
        view.lines.push_back((name.empty() ? "output" : name) + "; " +
                             (size.empty() ? "size unavailable" : size));
    }

    // The presence of the member, not its length, tells that automatic downloads were tried: an
    // empty list still gives the "saved automatically" wording, with a count of 0.
    const bool downloaded = record.contains("_local_downloads");
    if (downloaded) {
        view.message = "Production complete. " +
                       counted(text_list(record, "_local_downloads").size(), "output", "outputs") +
                       " saved automatically in " + output_folder.string() + ".";
    } else {
        view.message =
            "Loaded " + counted(view.outputs.size(), "output", "outputs") + ". Select one to download it.";
    }
    const std::vector<std::string> failures = text_list(record, "_download_failures");
    if (!failures.empty()) {
        view.message += " " + counted(failures.size(), "output", "outputs") +
                        " could not be downloaded; use Open status report for details. ";
        // The sentence before ends with a space, so only the second and later failures get one in
        // front.
        for (std::size_t i = 0; i < failures.size(); ++i) view.message += (i ? " " : "") + failures[i];
    }
    const bool warning = !text_member(record, "warning_message").empty();
    if (warning) view.message += " Auphonic returned a warning. Press Alt+J to read the production report.";
    // A warning alone sets both flags: the status is focused first and the list afterwards. A
    // failed download sets only focus_status, and with neither only focus_outputs is set.
    view.focus_status = !failures.empty() || warning;
    view.focus_outputs = failures.empty();
    return view;
}

}  // namespace tarnwick
