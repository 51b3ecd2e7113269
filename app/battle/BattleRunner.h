#pragma once
// The headless battle: sets the game up as the app does, prepares the profile as the menu would
// (the chosen mode, the city, a valid avatar), starts the ad facade and the analytics, loads the
// battle city and plays its round from the countdown to its end, answering every offer by
// pressing the offer window's button through the pointer, then writes a JSON summary.
//
//   gloopolis --headless --data-dir DIR --seed N --mode classic|eatall|deathmatch
//             --scene NewYork|Village --autopilot --offers accept|refuse
//             --ads fill|nofill|fail|cancel --until battle-end --summary FILE|-
#include <cstdint>
#include <optional>
#include <string>

#include "game/GameSettings.h"

namespace app {

struct BattleRunOptions {
    std::string dataDir;             // profile store and analytics; empty: the user's data folder
    std::string dataRoot;            // the game's data files; empty: the built-in default
    uint32_t seed = 0;
    bool seedGiven = false;          // otherwise the clock seeds the run
    std::string mode = "classic";    // classic | eatall | deathmatch
    std::string scene = "NewYork";   // NewYork | Village, or the path of a battle scene file
    bool autopilot = false;          // the player's slime is steered by the autopilot
    std::string offers = "refuse";   // accept | refuse: the button pressed on every offer
    std::string ads = "fill";        // what the simulated ad network answers
    std::string until = "battle-end";
    std::string summary = "-";       // a file, or "-" for standard output
    double dt = 1.0 / 60.0;          // frame time
    bool quiet = false;
    int memoryMb = 0;
    bool offline = false;  // act as if there were no connection (the offers' ads are then off)
    bool online = false;   // the default of a battle run anyway: the ad network is simulated
    // A round that has not ended after this many simulated seconds is a failure.
    double maxSeconds = 1800;
};

// "classic", "eatall" or "deathmatch"; nullopt with `error` set otherwise.
std::optional<GameSettings::GameMode> ParseBattleMode(const std::string& text, std::string& error);
// Checks the options that the command line cannot (mode, offers, until, scene); empty when fine.
std::string ValidateBattleRunOptions(const BattleRunOptions& options);

// Plays the battle; returns the exit status: 0 when the round ran to its end and the summary was
// written, 2 for bad options, 1 for any other failure (printed as one line on standard error).
int RunHeadlessBattle(const BattleRunOptions& options);

}  // namespace app
