/*
 * Saves an API key read from standard input, and tests the saved one by asking the service for its
 * account.
 */
#include <stdexcept>

#include "cli/commands.h"
#include "platform/console.h"
#include "record_texts/report_text.h"
#include "settings/api_key_store.h"

namespace tarnwick::cli {

int key_set(Context& context) {
    // A key piped in gets no prompt; only a person at a terminal needs it.
    if (platform::standard_input_is_terminal())
        context.out.status("Auphonic API key (not shown as you type):");
    std::optional<std::string> key = platform::read_hidden_line();
    // A blank line counts as no key and stops before save_api_key.
    if (!key || key->find_first_not_of(" \t") == std::string::npos)
        throw CommandError(EXIT_USAGE, "No API key was given on standard input. Nothing was changed.");
    try {
        save_api_key(*key);
    } catch (const std::invalid_argument& error) {
        throw CommandError(EXIT_USAGE, error.what());
    }
    std::fill(key->begin(), key->end(), '\0');
    context.out.status("API key saved.");
    return EXIT_DONE;
}

int key_check(Context& context) {
    const nlohmann::json account = context.client()->user();
    if (context.out.json) {
        nlohmann::json fields = nlohmann::json::object();
        for (const AccountField& field : account_fields(account)) fields[field.label] = field.value;
        // works needs no test of its own: had client() or user() thrown, this line would not be
        // reached.
        context.out.json_result({{"works", true}, {"account", account}, {"fields", fields}});
    } else {
        // The account's name and the processing time left: the first two fields.
        const std::vector<AccountField> fields = account_fields(account);
        // The size test covers an account with fewer than two fields.
        for (std::size_t i = 0; i < fields.size() && i < 2; ++i)
            context.out.result(fields[i].label + ": " + fields[i].value);
    }
    context.out.status("The API key works.");
    return EXIT_DONE;
}

}  // namespace tarnwick::cli
