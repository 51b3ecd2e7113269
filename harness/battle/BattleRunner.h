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
#include <functional>
#include <optional>
#include <string>

#include <memory>
#include <nlohmann/json.hpp>

#include "game/GameSettings.h"
#include "harness/Session.h"

class EntryPointGame;
namespace engine {
class Engine;
struct InputState;
}  // namespace engine
class GameRound;

namespace harness {

class Autopilot;

// A battle's options: the game process's (data folders, seed, frame time, the autopilot, the
// offers' answer, the ad network...; a battle always runs headless, online unless offline, in
// English and without cheats) and the battle's own.
struct BattleRunOptions : SessionOptions {
    BattleRunOptions() { scene = "NewYork"; }  // NewYork | Village, or the path of a battle scene file

    GameSettings::GameMode mode = GameSettings::GameMode::Classic;
    std::string summary = "-";       // a file, or "-" for standard output
    // A round that has not ended after this many simulated seconds is a failure.
    double maxSeconds = 1800;
    // > 0: the run (not the round) stops after this many simulated seconds of the battle scene
    // and writes its summary then, with "stopped": true (short soak and replay runs).
    double stopAfterSeconds = 0;

    // Replays and soak runs (harness/replay, tools/soak). `inputTap` sees every frame's input right
    // after the run wrote it (a recorder). `inputSource`, when set, is the run's only input: no
    // autopilot, and the offers are not pressed by the run but noted when the source presses
    // their buttons (a playback). `onFrame` runs after every frame, the round once it exists
    // (null before). `onSummary` gets the summary's text before it is written.
    std::function<void(const engine::InputState&, uint64_t frame)> inputTap;
    std::function<void(engine::InputState&, uint64_t frame)> inputSource;
    std::function<void(engine::Engine&, GameRound*)> onFrame;
    std::function<void(const std::string&)> onSummary;
};

// The modes a battle can be played in.
inline constexpr GameSettings::GameMode kBattleModes[] = {GameSettings::GameMode::Classic, GameSettings::GameMode::EatAll,
                                                          GameSettings::GameMode::Deathmatch};

// "classic", "eatall" or "deathmatch"; nullopt with `error` set otherwise.
std::optional<GameSettings::GameMode> ParseBattleMode(const std::string& text, std::string& error);
// "classic", "eatall" or "deathmatch".
const char* BattleModeName(GameSettings::GameMode mode);
// Checks the options that the command line cannot (scene, ranges); empty when fine.
std::string ValidateBattleRunOptions(const BattleRunOptions& options);

// Whether `scene` names one of the battle cities (NewYork, Village).
bool IsNamedCity(const std::string& scene);
// What the menu leaves in the profile for the battle of `scene`, for runs that start in a city:
// the city's build index as the last loaded one (a named city) and an avatar of the collection
// selected and owned (a fresh profile's id 0 is none); saves. The mode stays the profile's.
void PrepareProfileForCity(const std::string& scene);

// ---- for runs that play battles from the menu (app/menu)
// The summary of a battle whose round has ended, as a headless battle writes it (without the
// run's frames, times and offers). Throws std::runtime_error when the battle has no round or player.
nlohmann::ordered_json BattleSummary(GameSettings::GameMode mode, const EntryPointGame& entry, const std::string& scene,
                                     uint32_t seed);
// The input of one battle as a headless battle drives it: the autopilot (if any) steers, and every
// offer window is answered through the pointer (accept: the confirm button when it is enabled).
class BattleOffers {
public:
    virtual ~BattleOffers() = default;
    virtual void Feed(engine::InputState& state, uint64_t frame) = 0;
    // The answers so far: window, button and the time since `sinceSeconds` (unscaled).
    virtual nlohmann::ordered_json Answers(double sinceSeconds) const = 0;
};
std::shared_ptr<BattleOffers> MakeBattleOffers(engine::Engine& e, Offers offers,
                                               std::shared_ptr<harness::Autopilot> pilot);

// Writes a summary's text to a file or, for "-", to standard output; throws std::runtime_error
// naming the place and the reason when not all of it was written (a full disk or stdout).
void WriteSummaryText(const std::string& where, const std::string& text);

// Plays the battle; returns the exit status: 0 when the round ran to its end and the summary was
// written, 2 for bad options, 1 for any other failure (printed as one line on standard error).
int RunHeadlessBattle(const BattleRunOptions& options);

}  // namespace harness
