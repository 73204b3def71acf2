#pragma once

// Internal: the help tables, built on first use so that a lookup made during
// static initialisation of another file still finds them.

#include <map>
#include <string>

#include "help/help_topics.h"

namespace tarnwick::help_data {

const std::map<std::string, Topic>& topic_table();
const std::map<std::string, std::string>& control_help_table();
const std::map<std::string, std::string>& button_help_table();
const std::map<std::string, std::string>& brief_help_table();

}  // namespace tarnwick::help_data
