#pragma once

#include <istream>
#include <optional>
#include <string>

namespace tarnwick {

// The bytes of the version resource (RT_VERSION, first name, first language)
// of a Windows PE file, read portably from the file's resource section;
// nullopt when the file is not a PE file or has none. Every offset is checked
// against the file, so a damaged or hostile file gives nullopt, never a read
// outside it.
std::optional<std::string> pe_version_resource(std::istream& file);

}  // namespace tarnwick
