#pragma once
// The game process: sets up the engine and its services from the options, loads the first
// scene and runs frames (headless: a fixed frame time, as fast as the CPU allows).
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/storage/DataPaths.h"

namespace app {

struct RunResult {
    uint64_t frames = 0;
    double simSeconds = 0;
    double wallSeconds = 0;
    std::string scene;
};

class App {
public:
    explicit App(AppOptions options);
    ~App();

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
    const AppOptions& Options() const { return options; }

private:
    AppOptions options;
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

// The whole program: parse, set up, run, report. Returns the exit status.
int Main(int argc, const char* const* argv);

}  // namespace app
