#pragma once
// The whole game loop, headless: the menu scene starts, the menu autopilot presses play, the
// battle of the city that comes next is played (the autopilot steers, every offer is answered
// through the pointer), its game-over screen goes back to the menu, and so on. The run stops in
// the menu after the N-th battle (--until battles:N) and writes the summaries of all battles as
// one JSON array (each as a headless battle writes it, plus the profile after that battle and
// the object counts of the loads around it).
//
//   gloopolis --headless --scene MainMenu --autopilot --until battles:N [--summary FILE|-]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/Session.h"

namespace harness::menu {

// One scene load of the run and the live objects then.
struct LoadRecord {
    std::string scene;
    size_t liveAtLoad = 0;   // right after the scene's objects were built
    size_t liveReady = 0;    // once its start-up was done (menu: curtain opening; battle: round started)
};

struct MenuLoopResult {
    int status = 0;           // 0: the N battles were played; 1: failure (message); 2: bad options
    std::string message;
    nlohmann::ordered_json battles = nlohmann::ordered_json::array();
    std::vector<LoadRecord> loads;
    // Set when the profile's last save failed: the battles are still written, the run exits 1.
    std::string saveProblem;
    bool stopped = false;     // a stop signal ended the run early (the battles so far are kept)
};

// Whether these options ask for the menu loop (headless, and --until battles:N or the menu scene
// with --autopilot; the command line asks only when no --mode is given).
bool WantsMenuLoop(const SessionOptions& options);

// Plays the loop in this process. `options.until` must be battles:N.
MenuLoopResult RunMenuLoop(const SessionOptions& options);

// The command line's entry: nullopt when the options do not ask for the loop; otherwise runs it,
// writes the summaries to `summary` (a file; empty or "-": standard output) and returns the
// exit status.
std::optional<int> MaybeRunMenuLoop(const SessionOptions& options, const std::string& summary);

}  // namespace harness::menu
