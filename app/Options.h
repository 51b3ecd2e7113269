#pragma once
// The command line of the gloopolis executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// When a headless run stops.
struct StopCondition {
    enum class Kind { Frames, Seconds, Battles };
    Kind kind = Kind::Seconds;
    double value = 0;

    // "frames:N", "seconds:S" or "battles:N" (the menu loop: quit in the menu after the N-th
    // battle); nullopt with `error` set when the text is not one of those.
    static std::optional<StopCondition> Parse(const std::string& text, std::string& error);
};

struct AppOptions {
    bool headless = false;
    std::string dataDir;        // where the profile store lives; empty: the user's data folder
    std::string dataRoot;       // the game's data files; empty: the built-in default
    uint32_t seed = 0;
    bool seedGiven = false;
    std::string scene;          // a build-list scene name or a scene file path
    double dt = 1.0 / 60.0;     // headless frame time
    std::string until;          // stop condition text
    bool quiet = false;
    int memoryMb = 0;           // 0: ask the system
    bool offline = false;       // pretend there is no internet connection
    bool online = false;        // pretend there is one
    std::string mode;           // a battle mode: runs one headless battle (classic|eatall|deathmatch)
    std::string offers = "refuse";  // the button a headless battle presses on every offer
    std::string summary;        // where a headless battle writes its JSON summary ("-": stdout)
    bool autopilot = false;     // steer the player's slime through the joystick path by a simple policy
    std::string ads = "fill";   // what the simulated ad network answers: fill|nofill|fail|cancel
    std::string record;         // a headless battle also writes its replay here
    std::string replay;         // plays this replay back headless instead of a battle of its own
    double stopAfter = 0;       // > 0: a headless battle stops after this many simulated seconds
    bool stats = false;         // headless: the scene's city traffic, nothing eating; prints its figures
    bool cheats = false;        // debug keys and cheats on (off for players)
    std::string lang;           // "en" or "ru": the texts' language for this run; empty: the saved
                                // choice, else the system's
    std::vector<std::string> systemLocales;  // the system's preferred locales, most preferred first
                                             // (not an option: the program fills it from the system)

    // window mode
    bool gles = false;
    bool fullscreen = false;
    bool noVsync = false;
    int frameCap = 0;
    std::string screenshot;
    uint64_t frames = 0;
    int width = 0;
    int height = 0;
};

// Parses argv. Returns an exit code when the program should stop now (help: 0, bad usage: 2),
// nullopt to go on. Errors are printed as one line.
std::optional<int> ParseOptions(int argc, const char* const* argv, AppOptions& options);

}  // namespace app
