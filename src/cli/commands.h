#pragma once

#include <string>
#include <vector>

#include "cli/command_context.h"

// The commands of tarnwick-cli. Each returns the exit code, says its
// statuses on standard error and gives its results on standard output;
// errors are thrown (report_error turns them into exit codes).
namespace tarnwick::cli {

// What a production is made with (produce, batch, multitrack).
struct ProductionOptions {
    std::string preset;
    std::string preset_uuid;
    std::string title;
    std::string output_folder;
    std::string format;
    int bitrate = 0;
};

// What resume does with productions created but never started.
enum class UnstartedChoice { ask_later, keep, remove };

struct ResumeOptions {
    UnstartedChoice unstarted = UnstartedChoice::ask_later;
    bool continue_batch = false;
};

// The names --format takes, in the order the help lists them.
std::vector<std::string> format_names();

int key_set(Context& context);
int key_check(Context& context);
int list_presets(Context& context, bool multitrack);
int produce(Context& context, const std::string& file, const ProductionOptions& options);
int multitrack(Context& context, const std::vector<std::string>& tracks, const ProductionOptions& options);
int batch(Context& context, const std::vector<std::string>& files, const ProductionOptions& options,
          bool replace_interrupted);
int history(Context& context, int limit);
int download(Context& context, const std::string& uuid, const std::string& output_folder);
int report(Context& context, const std::string& uuid);
int resume(Context& context, const ResumeOptions& options);

}  // namespace tarnwick::cli
