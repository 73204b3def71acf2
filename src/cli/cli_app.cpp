/*
 * Turns the command line into one call of a command function and returns its exit code. Each
 * subcommand binds its options to locals of run, and its callback only stores a callable in
 * command; the callable runs after parsing, once the output mode is known. Help, version and parse
 * errors end the run before a command starts. What the command throws goes to report_error, which
 * says the sentence and picks the exit code. A new subcommand needs a callback that sets command,
 * or run would call an empty function.
 */
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/build_settings.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "platform/console.h"

namespace tarnwick::cli {

namespace {

const char* const INTRODUCTION =
    "Tarnwick's productions from a terminal: the same key, settings, journal and outputs folder as the "
    "window program. Statuses go to standard error, one line per event; results to standard output.";

// The options every command that reports results has.
struct Shared {
    bool json = false;
    std::string progress = "lines";
};

void add_json(CLI::App& command, Shared& shared) {
    command.add_flag("--json", shared.json, "Give the result as JSON on standard output");
}

void add_progress(CLI::App& command, Shared& shared) {
    command
        .add_option("--progress", shared.progress,
                    "lines: one line per event (the default); bar: one line rewritten in place, on a "
                    "terminal only")
        ->check(CLI::IsMember({"lines", "bar"}));
}

void add_production_options(CLI::App& command, ProductionOptions& options, bool titled) {
    auto* preset = command.add_option("--preset", options.preset, "The preset to use, by name");
    auto* uuid = command.add_option("--preset-uuid", options.preset_uuid, "The preset to use, by identifier");
    // CLI11 records the exclusion on both options, so giving both is a parse error and ends with
    // EXIT_USAGE; resolve_preset therefore gets at most one of them.
    preset->excludes(uuid);
    if (titled)
        command.add_option("--title", options.title, "The production's title (default: the file name)");
    command.add_option("--output-folder", options.output_folder,
                       "Where the outputs are saved (default: the window program's outputs folder)");
    // The list comes from format_names, the same table output_spec searches, so the help and the
    // accepted names cannot drift apart. The result reads mp3, m4a, mp4 and so on.
    std::string names;
    for (const std::string& name : format_names()) names += (names.empty() ? "" : ", ") + name;
    command.add_option("--format", options.format,
                       "One output file in this format instead of the preset's: " + names);
    command.add_option("--bitrate", options.bitrate, "The output's bitrate in kbps (with --format)");
}

// An existing file named by UTF-8 text (CLI::ExistingFile reads the name
// through the ANSI code page on Windows).
CLI::Validator existing_file() {
    // CLI11 takes an empty return as accepted and other text as the error message. For a list of
    // files the check runs on each one.
    return CLI::Validator(
        [](std::string& name) {
            std::error_code error;
            const auto status = std::filesystem::status(path_from_utf8(name), error);
            if (status.type() == std::filesystem::file_type::directory)
                return "File is actually a directory: " + name;
            if (!std::filesystem::exists(status)) return "File does not exist: " + name;
            return std::string();
        },
        "FILE");
}

// The help of the deepest command the command line reached, its usage line
// naming the whole command ("tarnwick-cli key set").
std::string reached_help(const CLI::App& app) {
    // Follows the parsed subcommands down while collecting the names passed on the way. For key
    // set --help, before grows to tarnwick-cli, then tarnwick-cli key, and the help of set is
    // printed with that in front. With no subcommand parsed, before is empty and the program's own
    // help is returned.
    const CLI::App* current = &app;
    std::string before;
    for (;;) {
        const auto parsed = current->get_subcommands();
        if (parsed.empty()) return current->help(before);
        before += (before.empty() ? "" : " ") + current->get_name();
        current = parsed.front();
    }
}

}  // namespace

int run(int argc, char** argv) {
    // Both are static so the handler below, which captures nothing, can reach them, and so they
    // outlive run: threads of a cancelled run may still use them until the process exits.
    static CancelFlag interrupt;
    static Output out;
    platform::handle_interrupts(
        [] {
            // The bar line is ended first so the notice gets a line of its own, and the flag is
            // set last so the notice is printed before running work sees the cancel.
            out.end_bar();
            out.status("Cancelling safely: nothing new is sent. Press Ctrl+C again to end at once.");
            interrupt.set();
        },
        EXIT_INTERRUPTED);

    CLI::App app(INTRODUCTION, "tarnwick-cli");
    app.set_version_flag("--version", std::string("tarnwick-cli ") + TARNWICK_VERSION);
    // Exactly one subcommand per command line. That is why the commands below can share
    // production, uuid and shared without overwriting each other's values.
    app.require_subcommand(1);
    Shared shared;
    ProductionOptions production;
    // Set by the callback of the chosen subcommand during parse and called at the end of run. The
    // callables refer to locals of run, so those must stay in this scope.
    std::function<int(Context&)> command;

    auto* key = app.add_subcommand("key", "Save the Auphonic API key or check it");
    key->require_subcommand(1);
    key->add_subcommand("set", "Read the API key from standard input (not shown as you type) and save it")
        ->callback([&] { command = key_set; });
    auto* check =
        key->add_subcommand("check", "Say whether the saved key works: account name and processing time");
    add_json(*check, shared);
    check->callback([&] { command = key_check; });

    bool multitrack_presets = false;
    auto* presets = app.add_subcommand("presets", "List the account's presets, one a line");
    presets->add_flag("--multitrack", multitrack_presets, "List the multitrack presets");
    add_json(*presets, shared);
    // The inner lambda reads multitrack_presets when it is called, after parsing, so it sees the
    // flag's final value. The commands below follow the same pattern.
    presets->callback(
        [&] { command = [&](Context& context) { return list_presets(context, multitrack_presets); }; });

    std::string file;
    auto* produce_command =
        app.add_subcommand("produce", "Run one singletrack production to its downloaded outputs");
    produce_command->add_option("FILE", file, "The recording")->required()->check(existing_file());
    add_production_options(*produce_command, production, true);
    add_json(*produce_command, shared);
    add_progress(*produce_command, shared);
    produce_command->callback(
        [&] { command = [&](Context& context) { return produce(context, file, production); }; });

    std::vector<std::string> files;
    bool replace_interrupted = false;
    auto* batch_command = app.add_subcommand(
        "batch", "Run every file as its own production, as the Batch page does, and report");
    batch_command->add_option("FILE", files, "The recordings")->required()->check(existing_file());
    add_production_options(*batch_command, production, false);
    batch_command->add_flag("--replace-interrupted", replace_interrupted,
                            "Start even when an interrupted batch still has files to send; it is replaced");
    add_json(*batch_command, shared);
    add_progress(*batch_command, shared);
    batch_command->callback([&] {
        command = [&](Context& context) { return batch(context, files, production, replace_interrupted); };
    });

    std::vector<std::string> tracks;
    auto* multitrack_command = app.add_subcommand("multitrack", "Run one multitrack production");
    // No file check is attached here because the value is ID=FILE; multitrack splits it and tests
    // the path itself.
    multitrack_command->add_option("--track", tracks, "A track as ID=FILE; give one --track per track")
        ->required();
    add_production_options(*multitrack_command, production, true);
    add_json(*multitrack_command, shared);
    add_progress(*multitrack_command, shared);
    multitrack_command->callback(
        [&] { command = [&](Context& context) { return multitrack(context, tracks, production); }; });

    int limit = 100;
    auto* history_command = app.add_subcommand("history", "List the account's productions, newest first");
    history_command->add_option("--limit", limit, "How many productions (default 100)");
    add_json(*history_command, shared);
    history_command->callback([&] { command = [&](Context& context) { return history(context, limit); }; });

    std::string uuid;
    std::string folder;
    auto* download_command = app.add_subcommand("download", "Download a finished production's outputs");
    download_command->add_option("UUID", uuid, "The production's identifier (see history)")->required();
    download_command->add_option("--output-folder", folder, "Where the outputs are saved");
    add_json(*download_command, shared);
    add_progress(*download_command, shared);
    download_command->callback(
        [&] { command = [&](Context& context) { return download(context, uuid, folder); }; });

    auto* report_command = app.add_subcommand("report", "Print a production's report");
    report_command->add_option("UUID", uuid, "The production's identifier (see history)")->required();
    add_json(*report_command, shared);
    report_command->callback([&] { command = [&](Context& context) { return report(context, uuid); }; });

    ResumeOptions resume_options;
    bool delete_unstarted = false;
    bool keep_unstarted = false;
    auto* resume_command = app.add_subcommand(
        "resume", "Check the productions an earlier run left unfinished and download what is done");
    auto* remove = resume_command->add_flag("--delete-unstarted", delete_unstarted,
                                            "Delete productions created but never started at Auphonic");
    auto* keep = resume_command->add_flag("--keep-unstarted", keep_unstarted,
                                          "Keep them in the production history and leave the journal");
    remove->excludes(keep);
    resume_command->add_flag("--continue-batch", resume_options.continue_batch,
                             "Send the files an interrupted batch did not send");
    add_progress(*resume_command, shared);
    resume_command->callback([&] {
        // The two flags exclude each other, so at most one is true here. Neither given means
        // ask_later, the value that ResumeOptions also starts with.
        resume_options.unstarted = delete_unstarted ? UnstartedChoice::remove
                                   : keep_unstarted ? UnstartedChoice::keep
                                                    : UnstartedChoice::ask_later;
        command = [&](Context& context) { return resume(context, resume_options); };
    });

    try {
        // CLI11 takes the arguments last first, without the program's name.
        std::vector<std::string> arguments = platform::utf8_arguments(argc, argv);
        if (!arguments.empty()) arguments.erase(arguments.begin());
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        // The help and version exceptions derive from CLI::ParseError, so their handlers must
        // stand before its handler; otherwise --help would print to standard error and end with
        // EXIT_USAGE.
        std::fputs(reached_help(app).c_str(), stdout);
        return EXIT_DONE;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return EXIT_DONE;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return EXIT_DONE;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "%s\n\n%s", error.what(), reached_help(app).c_str());
        return EXIT_USAGE;
    }

    out.json = shared.json;
    // With standard error sent to a file, bar falls back to one line per event, so no carriage
    // returns end up in it.
    out.bar = shared.progress == "bar" && platform::standard_error_is_terminal();
    Context context(out, interrupt);
    try {
        const int code = command(context);
        // A command can return while the rewritten line is still open; without this the shell
        // prompt would follow on the same line.
        out.end_bar();
        return code;
    } catch (...) {
        return report_error(out, std::current_exception());
    }
}

}  // namespace tarnwick::cli
