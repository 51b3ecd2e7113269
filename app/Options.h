#pragma once
// The command line of the gloopolis executable.
#include <optional>

#include "harness/Session.h"

namespace app {

// Parses argv. Returns an exit code when the program should stop now (help: 0, bad usage: 2),
// nullopt to go on. Errors are printed as one line.
std::optional<int> ParseOptions(int argc, const char* const* argv, harness::SessionOptions& options);

}  // namespace app
