// Process services: relaunching the program with the arguments it started with.
#pragma once

#include <string>
#include <vector>

#include "app/core/status.h"

namespace velmora::platform {

// Remembers the command line so relaunch() can start the same program again.
void rememberCommandLine(int argc, char** argv);

// Replaces this process with a fresh start of the same executable.
// Returns only on failure. REQUIRES: the caller has run the shutdown path.
Status relaunch();

}  // namespace velmora::platform
