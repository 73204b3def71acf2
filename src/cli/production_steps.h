#pragma once

#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "runs/journal.h"
#include "runs/production_runner.h"

// The pieces the production commands share.
namespace tarnwick::cli {

// The output requested by --format and --bitrate; nothing keeps the preset's.
// Throws CommandError (EXIT_USAGE) for an unknown format or bitrate.
OutputSpec output_spec(const ProductionOptions& options);

// --output-folder, else the outputs folder the window program uses.
std::filesystem::path output_folder_of(const ProductionOptions& options);

// The identifier of the preset that --preset or --preset-uuid names among
// the account's singletrack or multitrack presets; "" when neither is given.
// Throws CommandError (EXIT_USAGE) when none or several match, after listing
// the presets that exist on standard error.
std::string resolve_preset(AuphonicClient& client, Output& out, const ProductionOptions& options,
                           bool multitrack);

// "{name}: {what it makes}".
std::string preset_line(const PresetRecord& preset);

// Creates, uploads and starts a production and follows it to its downloaded
// outputs, kept in the journal from its creation (`entry` gives title,
// section and outputs folder) until the outputs are all saved or it failed.
// The first Ctrl+C ends an upload (the production stays unstarted at the
// service, as the window's Cancel leaves it) or, once it is processing,
// leaves it going on at the service and in the journal for `resume`; either
// throws OperationCancelled. Throws the failure of a step otherwise.
ProductionRecord follow_production(Context& context, AuphonicClient& client, JournalEntry entry,
                                   const CreateProduction& create, const UploadRecordings& upload);

}  // namespace tarnwick::cli
