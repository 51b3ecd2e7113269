#pragma once
// The command line of the gloopolis executable, parsed once into the options of the run it asks
// for: the game process's (harness::SessionOptions), a battle's, a replay's, the window's.
#include <optional>
#include <string>

#include "app/window/WindowRun.h"
#include "game/GameSettings.h"
#include "harness/Session.h"

namespace app {

struct AppOptions {
    harness::SessionOptions session;
    std::optional<GameSettings::GameMode> mode;  // --mode: play one headless battle of this mode
    std::string summary;   // where a headless battle writes its JSON summary ("-": stdout)
    std::string record;    // a headless battle also writes its replay here
    std::string replay;    // plays this replay back headless instead of a battle of its own
    double stopAfter = 0;  // > 0: a headless battle stops after this many simulated seconds
    bool stats = false;    // headless: the scene's city traffic, nothing eating; prints its figures
    WindowOptions window;  // window mode (its scene is the session's)
};

// Parses argv. Returns an exit code when the program should stop now (help: 0, bad usage: 2),
// nullopt to go on. Errors are printed as one line.
std::optional<int> ParseOptions(int argc, const char* const* argv, AppOptions& options);

}  // namespace app
