#pragma once

// tarnwick-cli: parses the command line, runs the command and returns the
// exit code. Call once, from main, before any other thread is started.
namespace tarnwick::cli {

int run(int argc, char** argv);

}  // namespace tarnwick::cli
