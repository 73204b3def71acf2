#pragma once

#include <optional>
#include <string>

#include "updates/release.h"

namespace tarnwick {

// The offer dialog's summary: heading, current and available version,
// download size in MB with one decimal, then what happens next. With a
// package-manager note (Linux) the note replaces what the installer would do.
std::string offer_summary(const Release& release, bool reinstall, const std::string& running_version,
                          const std::optional<std::string>& package_note = std::nullopt);

// The release notes, or "No release notes were supplied." when empty.
std::string offer_notes(const Release& release);

}  // namespace tarnwick
