#pragma once

#include <string>

namespace tarnwick {

class MainFrame;

// Asks the user to confirm the upload of `files` (a description such as the
// recording's file name) through the main window's prompts, Yes being the
// default. True when the user answered Yes. GUI thread only.
bool preflight(MainFrame& frame, const std::string& files);

}  // namespace tarnwick
