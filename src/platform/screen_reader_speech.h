#pragma once

// The operating system's speech platform: announcements go to the running
// screen reader, never to a voice of the program's own.

namespace tarnwick::platform {

// Installs the screen-reader selector factory for every thread. Call once in
// the application's OnInit, before the first announcement. GUI thread.
void install_screen_reader_speech();

}  // namespace tarnwick::platform
