#pragma once
// The game process: sets up the engine and its services from the options, loads the first
// scene and runs frames (headless: a fixed frame time, as fast as the CPU allows). The command
// line, the window and every headless run (battles, replays, the menu loop, city statistics)
// start the game through it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/storage/DataPaths.h"

namespace harness {

// When a headless run stops.
struct StopCondition {
    enum class Kind { Frames, Seconds, Battles, BattleEnd };
    Kind kind = Kind::Seconds;
    double value = 0;
    std::string text;  // as the command line gave it (messages quote it)

    // "frames:N", "seconds:S" or "battles:N" (the menu loop: quit in the menu after the N-th
    // battle); nullopt with `error` set when the text is not one of those. ("battle-end", a
    // battle's only stop, is the command line's to accept.)
    static std::optional<StopCondition> Parse(const std::string& text, std::string& error);
};

// The button a headless run presses on every offer window.
enum class Offers { Refuse, Accept };
const char* OffersName(Offers offers);  // "refuse", "accept"
// "accept" or "refuse"; nullopt with `error` set otherwise.
std::optional<Offers> ParseOffers(const std::string& text, std::string& error);

// The texts' language for a run.
enum class Language {
    Saved,  // the player's saved choice, else the system's
    English,
    Russian,
};

using AdMode = engine::SimulatedAdNetwork::Mode;

// What sets up the game process and its first run (the command line fills it).
struct SessionOptions {
    bool headless = false;
    std::string dataDir;        // where the profile store lives; empty: the user's data folder
    std::string dataRoot;       // the game's data files; empty: the built-in default
    uint32_t seed = 0;
    bool seedGiven = false;
    std::string scene;          // a build-list scene name or a scene file path
    double dt = 1.0 / 60.0;     // headless frame time
    std::optional<StopCondition> until;  // none: the run's own default
    bool quiet = false;
    int memoryMb = 0;           // 0: ask the system
    bool offline = false;       // pretend there is no internet connection
    bool online = false;        // pretend there is one
    bool autopilot = false;     // steer the player's slime through the joystick path by a simple policy
    Offers offers = Offers::Refuse;  // what the autopilot's runs answer to every offer
    AdMode ads = AdMode::Fill;  // what the simulated ad network answers
    bool cheats = false;        // debug keys and cheats on (off for players)
    Language lang = Language::Saved;
    std::vector<std::string> systemLocales;  // the system's preferred locales, most preferred first
                                             // (not an option: the program fills it from the system)
};

// Sets back what a session puts into the process (the loaded profile, the ad network, the
// reachability override), so the next session or test starts from nothing.
void ResetProcessState();

struct RunResult {
    uint64_t frames = 0;
    double simSeconds = 0;
    double wallSeconds = 0;
    std::string scene;
};

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();

    // Data, store, seed, build list. Throws DataError / runtime_error with a one-line message.
    void Setup();
    // Loads the start scene and runs until the stop condition.
    RunResult RunHeadless();
    // Before the start scene loads (headless and window alike): a named battle city gets the
    // profile the menu would have left (PrepareProfileForCity); --autopilot installs the demo
    // mode's input.
    void PrepareStartScene(const std::string& scene);

    engine::Engine& Engine() { return *engineInstance; }
    // The scene the run starts in (the command line's, or the default).
    std::string StartScene() const;
    const SessionOptions& Options() const { return options; }

private:
    SessionOptions options;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<engine::DataDirLock> dataDirLock;
};

// Once a run is over: when the profile's last save failed, one more try; if that fails too,
// the line to print (the run then exits 1). Empty when the profile is stored.
std::string FinalSaveProblem();

// SIGTERM, SIGINT and SIGHUP ask a run to stop at the end of the current frame: it saves the
// profile, writes the summary it was asked for and exits 128 + the signal's number. A second
// signal of the same kind ends the process at once.
void InstallStopSignals();
// The signal that asked the run to stop; 0 while none has.
int StopSignal();
// `status`, or 128 + the stop signal's number when a signal stopped a run that went well.
int StopSignalStatus(int status);
// Saves the profile when a signal stopped the run (the round may not have saved it yet).
void SaveOnStop();

}  // namespace harness
