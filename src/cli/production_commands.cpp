// produce, multitrack, presets, history, download and report: one production
// at a time, on the runner the window program uses.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "base/utf8_path.h"
#include "choices/output_formats.h"
#include "cli/commands.h"
#include "cli/production_steps.h"
#include "record_texts/history_list.h"
#include "record_texts/report_text.h"
#include "runs/production_result.h"
#include "service/record_text.h"
#include "settings/preferences.h"

namespace tarnwick::cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The --format names and the entries of the Output format choice they stand for.
const std::vector<std::pair<std::string, std::size_t>>& format_table() {
    // The number is the entry's index in the output format choice; bitrates_for_entry and
    // output_spec_for take it, so it must follow any change of order there. The names must be
    // lower case because output_spec compares them with lowered input.
    static const std::vector<std::pair<std::string, std::size_t>> table = {
        {"mp3", 1}, {"m4a", 2}, {"mp4", 3}, {"wav", 4}, {"wav-24bit", 5}, {"flac", 6}, {"opus", 7}};
    return table;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A few words on what a preset makes.
std::string preset_outputs(const PresetRecord& preset) {
    std::string text;
    if (preset.output_files) {
        for (const json& file : *preset.output_files) {
            if (!file.is_object()) continue;
            std::string label = output_format_label(OutputSpec(file));
            if (const auto rate = file.find("bitrate"); rate != file.end() && rate->is_number_integer())
                label += " " + bitrate_label(rate->get<int>());
            if (text.find(label) != std::string::npos) continue;
            text += (text.empty() ? "" : ", ") + label;
        }
    }
    return text.empty() ? "no output files of its own; MP3 at 320 kbps is added" : "makes " + text;
}

}  // namespace

std::vector<std::string> format_names() {
    std::vector<std::string> names;
    for (const auto& [name, index] : format_table()) names.push_back(name);
    return names;
}

// Turns --format and --bitrate into the output to ask for; an empty result leaves the preset's own
// output files in place. It needs no key and no network, and produce and multitrack call it before
// client(), so a typing mistake ends the command before the key is read.
OutputSpec output_spec(const ProductionOptions& options) {
    if (options.format.empty()) {
        // 0 means that no bitrate was given, so --bitrate 0 passes as if it were absent.
        if (options.bitrate != 0)
            throw CommandError(EXIT_USAGE,
                               "--bitrate needs --format: the preset's own output files keep theirs.");
        return std::nullopt;
    }
    for (const auto& [name, index] : format_table()) {
        if (name != lower(options.format)) continue;
        const std::vector<int>& rates = bitrates_for_entry(index);
        if (options.bitrate == 0) return output_spec_for(index, std::string(USE_FORMAT_DEFAULT));
        // Formats with an empty list of bitrates refuse every nonzero value here.
        if (std::find(rates.begin(), rates.end(), options.bitrate) == rates.end()) {
            std::string offered;
            for (int rate : rates) offered += (offered.empty() ? "" : ", ") + std::to_string(rate);
            throw CommandError(EXIT_USAGE, "The format " + name + " takes " +
                                               (rates.empty() ? std::string("no bitrate.")
                                                              : "these bitrates in kbps: " + offered + "."));
        }
        return output_spec_for(index, bitrate_label(options.bitrate));
    }
    std::string names;
    for (const auto& name : format_names()) names += (names.empty() ? "" : ", ") + name;
    throw CommandError(EXIT_USAGE,
                       "Unknown output format \"" + options.format + "\". The formats are: " + names + ".");
}

fs::path output_folder_of(const ProductionOptions& options) {
    // A relative folder is taken from the current directory: out in /work becomes /work/out. It
    // need not exist for this.
    return options.output_folder.empty() ? load_output_folder()
                                         : fs::absolute(path_from_utf8(options.output_folder));
}

std::string preset_line(const PresetRecord& preset) {
    return preset.preset_name + ": " + preset_outputs(preset);
}

// Finds the identifier of the preset asked for by name or identifier, among presets of the wanted
// kind only. With neither given it returns an empty string and sends no request. Otherwise exactly
// one preset must fit, or it throws CommandError with EXIT_USAGE.
std::string resolve_preset(AuphonicClient& client, Output& out, const ProductionOptions& options,
                           bool multitrack) {
    if (options.preset.empty() && options.preset_uuid.empty()) return "";
    std::vector<PresetRecord> presets;
    for (PresetRecord& preset : client.all_presets())
        if (preset.is_multitrack == multitrack) presets.push_back(std::move(preset));
    const std::string kind = multitrack ? "multitrack" : "singletrack";
    // These point into presets, which must not grow or be reordered from here on.
    std::vector<const PresetRecord*> found;
    for (const PresetRecord& preset : presets) {
        if (!options.preset_uuid.empty() ? preset.uuid == options.preset_uuid
                                         : preset.preset_name == options.preset)
            found.push_back(&preset);
    }
    // Upper and lower case are ignored only when no name fits exactly. With presets Voice and
    // voice, asking for voice finds one; asking for VOICE finds both and is refused below.
    // Identifiers get no second try.
    if (found.empty() && options.preset_uuid.empty()) {
        for (const PresetRecord& preset : presets)
            if (lower(preset.preset_name) == lower(options.preset)) found.push_back(&preset);
    }
    if (found.size() == 1) return found.front()->uuid;
    // Several matches are refused rather than taking the first, which could run the production
    // with the wrong preset.
    if (found.size() > 1)
        throw CommandError(EXIT_USAGE, "Several " + kind + " presets are named \"" + options.preset +
                                           "\". Choose one with --preset-uuid; tarnwick-cli presets --json "
                                           "lists their identifiers.");
    const std::string asked = options.preset_uuid.empty() ? "named \"" + options.preset + "\""
                                                          : "has the identifier " + options.preset_uuid;
    if (presets.empty())
        throw CommandError(EXIT_USAGE,
                           "No " + kind + " preset " + asked + ". The account has no " + kind + " presets.");
    out.status("No " + kind + " preset " + asked + ". The " + kind + " presets are:");
    for (const PresetRecord& preset : presets) out.status("  " + preset.preset_name);
    throw CommandError(EXIT_USAGE, "Choose one of them with --preset.");
}

json production_json(const ProductionRecord& record) {
    // The defaults give empty arrays for a record without these members, so a reader of the JSON
    // finds both keys in each result.
    return {{"uuid", text_member(record, "uuid")},
            {"title", production_title(record)},
            {"status", production_status_text(record)},
            {"saved", record.value("_local_downloads", json::array())},
            {"download_failures", record.value("_download_failures", json::array())}};
}

// Lists what a finished production saved; EXIT_SOME_FAILED when an output
// could not be saved.
int report_saved(Context& context, const ProductionRecord& record, const fs::path& folder) {
    const CompletionView view = completion_view(record, folder);
    // Closes the rewritten line before anything goes to standard output; on a terminal the first
    // path would otherwise follow the last status on the same line.
    context.out.end_bar();
    if (context.out.json) {
        context.out.json_result(production_json(record));
    } else {
        for (const json& path : record.value("_local_downloads", json::array()))
            if (path.is_string()) context.out.result(path.get<std::string>());
    }
    context.out.status(view.message);
    return all_outputs_saved(record) ? EXIT_DONE : EXIT_SOME_FAILED;
}

int list_presets(Context& context, bool multitrack) {
    std::vector<PresetRecord> presets;
    for (PresetRecord& preset : context.client()->all_presets())
        if (preset.is_multitrack == multitrack) presets.push_back(std::move(preset));
    if (context.out.json) {
        json list = json::array();
        for (const PresetRecord& preset : presets)
            list.push_back({{"name", preset.preset_name},
                            {"uuid", preset.uuid},
                            {"multitrack", preset.is_multitrack},
                            {"description", preset_outputs(preset)}});
        context.out.json_result(list);
    } else {
        for (const PresetRecord& preset : presets) context.out.result(preset_line(preset));
    }
    context.out.status(std::to_string(presets.size()) + (multitrack ? " multitrack" : " singletrack") +
                       (presets.size() == 1 ? " preset." : " presets."));
    return EXIT_DONE;
}

// Checks the options first, then the key, then the preset, and only then starts the production, so
// a mistake in one of these costs no upload. follow_production is given the two callables; upload
// takes the identifier as an argument because no production exists yet when it is made.
int produce(Context& context, const std::string& file, const ProductionOptions& options) {
    const fs::path recording = fs::absolute(path_from_utf8(file));
    const OutputSpec output = output_spec(options);
    const std::shared_ptr<AuphonicClient> client = context.client();
    const std::string preset_uuid = resolve_preset(*client, context.out, options, false);
    // The default title is the file name without folder and extension: /talks/show.wav gives show.
    const std::string title = options.title.empty() ? path_to_utf8(recording.stem()) : options.title;
    const fs::path folder = output_folder_of(options);
    // The callables hold copies and a shared client, so they do not depend on the locals of
    // produce; threads of a cancelled run can outlast it.
    CreateProduction create = [client, title, preset_uuid, output] {
        return client->create_single(title, preset_uuid, nlohmann::json::object(), output);
    };
    UploadRecordings upload = [client, recording](const std::string& uuid, const ProgressCallback& progress) {
        client->upload_single(uuid, recording, progress);
    };
    const ProductionRecord record = follow_production(
        context, *client, {"", title, "Singletrack", folder, JournalState::created, std::nullopt}, create,
        upload);
    return report_saved(context, record, folder);
}

int multitrack(Context& context, const std::vector<std::string>& specs, const ProductionOptions& options) {
    std::vector<Track> tracks;
    std::set<std::string> identifiers;
    for (const std::string& spec : specs) {
        // Splits at the first equals sign, so host=a=b.wav gives the track host and the file
        // a=b.wav. A missing sign, an empty name (=a.wav) and an empty file (host=) are refused.
        const std::size_t equals = spec.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == spec.size())
            throw CommandError(
                EXIT_USAGE,
                "A track is given as ID=FILE, for example --track host=host.wav; \"" + spec + "\" is not.");
        Track track;
        track.identifier = spec.substr(0, equals);
        track.path = fs::absolute(path_from_utf8(spec.substr(equals + 1)));
        // insert reports false when the identifier is already in the set. The comparison is exact,
        // so Host and host count as two tracks.
        if (!identifiers.insert(track.identifier).second)
            throw CommandError(EXIT_USAGE,
                               "Two tracks are named " + track.identifier + "; each needs its own name.");
        // The command line parser did not check this path, since it came inside ID=FILE. All
        // tracks are tested before the key is loaded or anything is sent.
        if (!fs::is_regular_file(track.path))
            throw CommandError(EXIT_USAGE, "The recording of track " + track.identifier +
                                               " does not exist: " + path_to_utf8(track.path));
        tracks.push_back(std::move(track));
    }
    const OutputSpec output = output_spec(options);
    const std::shared_ptr<AuphonicClient> client = context.client();
    const std::string preset_uuid = resolve_preset(*client, context.out, options, true);
    const std::string title =
        options.title.empty() ? path_to_utf8(tracks.front().path.stem()) : options.title;
    const fs::path folder = output_folder_of(options);
    CreateProduction create = [client, title, preset_uuid, tracks, output] {
        return client->create_multi(title, preset_uuid, tracks, nlohmann::json::object(), output);
    };
    UploadRecordings upload = [client, tracks](const std::string& uuid, const ProgressCallback& progress) {
        client->upload_multi(uuid, tracks, progress);
    };
    const ProductionRecord record = follow_production(
        context, *client, {"", title, "Multitrack", folder, JournalState::created, std::nullopt}, create,
        upload);
    return report_saved(context, record, folder);
}

int history(Context& context, int limit) {
    if (limit < 1) throw CommandError(EXIT_USAGE, "--limit takes a number of productions from 1 up.");
    const std::shared_ptr<AuphonicClient> client = context.client();
    HistoryList list;
    // Asks page by page for no more than is still wanted. With pages of 100 and a limit of 250,
    // full pages lead to requests for 100, 100 and 50.
    while (list.records.size() < std::size_t(limit)) {
        const int asked = std::min(HISTORY_PAGE_SIZE, limit - int(list.records.size()));
        const std::size_t before = list.offset;
        list.apply_page(client->productions(asked, int(list.offset)), list.offset, true);
        // The growth of offset tells how many records the page brought; fewer than asked means
        // there are no more, and without this test a short history would be asked for again and
        // again.
        if (list.offset - before < std::size_t(asked)) break;
    }
    if (list.records.size() > std::size_t(limit)) list.records.resize(std::size_t(limit));
    if (context.out.json) {
        json rows = json::array();
        for (const json& record : list.records) {
            // Cells are read by position, so this depends on history_row giving title, kind,
            // status and creation time in that order, at least four cells.
            const std::vector<std::string> row = history_row(record);
            rows.push_back({{"uuid", text_member(record, "uuid")},
                            {"title", row[0]},
                            {"kind", row[1]},
                            {"status", row[2]},
                            {"created", row[3]}});
        }
        context.out.json_result(rows);
    } else {
        for (const json& record : list.records) {
            std::string line;
            // Empty cells are dropped: Show, an empty cell and Done give "Show; Done", followed by
            // the identifier, which the download and report commands take.
            for (const std::string& cell : history_row(record))
                if (!cell.empty()) line += (line.empty() ? "" : "; ") + cell;
            context.out.result(line + "; " + text_member(record, "uuid"));
        }
    }
    context.out.status(list.records.size() == 1 ? "1 production."
                                                : std::to_string(list.records.size()) + " productions.");
    return EXIT_DONE;
}

int download(Context& context, const std::string& uuid, const std::string& output_folder) {
    const std::shared_ptr<AuphonicClient> client = context.client();
    // The client gets a pointer to the flag, which is a static in run and so outlasts it. It is
    // set before the first request so that one is covered too.
    client->set_cancel_flag(&context.interrupt);
    ProductionRecord record = client->production(uuid);
    if (!production_done(record))
        throw CommandError(EXIT_SOME_FAILED, production_title(record) +
                                                 " is not finished at Auphonic yet. Status: " +
                                                 production_status_text(record) + ".");
    // Filled with the folder alone, to reuse the rule of output_folder_of for an empty or relative
    // folder.
    ProductionOptions options;
    options.output_folder = output_folder;
    const fs::path folder = output_folder_of(options);
    record = download_completed_outputs(*client, std::move(record), folder, context.out.status_callback(),
                                        &context.interrupt);
    // Once the flag is set the command ends as cancelled, even if the download returned normally;
    // report_error then gives EXIT_INTERRUPTED and no list of saved files is printed.
    if (context.interrupt.is_set()) throw OperationCancelled();
    return report_saved(context, record, folder);
}

int report(Context& context, const std::string& uuid) {
    // Works for unfinished productions too, as there is no test of production_done here.
    const ProductionRecord record = context.client()->production(uuid);
    if (context.out.json)
        context.out.json_result(record);
    else
        context.out.result(production_report(record));
    return EXIT_DONE;
}

}  // namespace tarnwick::cli
