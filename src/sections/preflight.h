#pragma once

#include <string>

namespace tarnwick {

class SectionHost;

// Asks the user to confirm the upload of `files` (a description such as the
// recording's file name), with the programme information and artwork when
// the section sends them, through the host's prompts, Yes being the
// default. True when the user answered Yes. GUI thread only.
bool preflight(SectionHost& host, const std::string& files, bool programme_details = true);

}  // namespace tarnwick
