/*
 * Plays a given number of battles from the menu in one process and gathers a JSON summary of each.
 * The engine is stepped in a loop while the pilot supplies the input; the loop itself presses
 * nothing, it only watches scene loads, the menu's readiness and the round's state. A load handler
 * sets flags that the loop reads after the step, and each load restarts the clock against which
 * the time limits are checked. MaybeRunMenuLoop wraps this for the command line, writing the
 * summaries and turning the result into an exit status.
 */
#include "harness/menu/MenuRunner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "harness/Session.h"
#include "harness/battle/BattleRunner.h"
#include "harness/menu/DemoPilot.h"
#include "harness/menu/MenuAutopilot.h"
#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "harness/battle/Autopilot.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/MainMenuScene.h"
#include "game/battle_ui/GameOverScreens.h"
#include "game/battle_ui/GameUI.h"
#include "game/menu/EntryPointMain.h"
#include "game/profile/Persistent.h"

namespace harness::menu {

namespace {

// A battle that has not ended after this long (simulated seconds of its scene) is a failure.
constexpr double kBattleLimitSeconds = 1800;
// The menu must have pressed play within this long after it was loaded.
constexpr double kMenuLimitSeconds = 120;

nlohmann::ordered_json ProfileJson(const PlayerData& p) {
    nlohmann::ordered_json j;
    j["currency"] = p.currency;
    j["gamesPlayed"] = p.gamesPlayed;
    j["playLevelCount"] = p.playLevelCount;
    j["passedLevel"] = p.passedLevel;
    j["firstPlace"] = p.firstPlace;
    j["firstSecondThirdPlace"] = p.firstSecondThirdPlace;
    j["lastLoadedLevel"] = p.lastLoadedLevel;
    j["gameplayTime"] = p.gameplayTime;
    j["AvatarID"] = p.AvatarID;
    // Without a list an empty array is written, so the key has the same type in every summary.
    j["avatarReceived"] = p.avatarReceived ? *p.avatarReceived : std::vector<int32_t>{};
    j["rateOfferedNum"] = p.rateOfferedNum;
    j["hasUserConsent"] = p.hasUserConsent;
    return j;
}

void WriteText(const std::string& where, const std::string& text) { WriteSummaryText(where, text); }

GameSettings::GameMode PlayedMode() { return Persistent::PlayerData().GetPlayMode(); }

}  // namespace

// A battles:N condition selects this loop even without the autopilot, so that RunMenuLoop can
// refuse the combination with a message instead of another kind of run ignoring it.
bool WantsMenuLoop(const SessionOptions& o) {
    if (!o.headless) return false;
    if (o.until && o.until->kind == StopCondition::Kind::Battles) return true;
    return o.autopilot && o.scene == Zelvo::MainMenuScene::sceneName;
}

// Reports failures through the result and not by throwing: status 2 for options or data that
// cannot be used, 1 for other exceptions, including the time limits below. Battles finished before
// a failure stay in the result.
MenuLoopResult RunMenuLoop(const SessionOptions& options) {
    MenuLoopResult result;
    const std::optional<StopCondition>& until = options.until;
    if (!until || until->kind != StopCondition::Kind::Battles) {
        result.status = 2;
        result.message = until ? "the menu loop runs --until battles:N, not '" + until->text + "'"
                               : "--until takes frames:N, seconds:S or battles:N, not ''";
        return result;
    }
    if (!options.autopilot) {
        result.status = 2;
        result.message = "--until battles:N needs --autopilot: nothing else presses the menu's buttons headless";
        return result;
    }
    const int wanted = static_cast<int>(until->value);
    try {
        SessionOptions a = options;
        a.scene = Zelvo::MainMenuScene::sceneName;
        // The ad network is simulated, so a run does not hang on the real connection: online
        // unless told otherwise.
        a.online = !options.offline;
        Session application(a);
        application.Setup();
        engine::Engine& e = application.Engine();
        Persistent::Reset();
        // Taken from the session and not from `options`, so the pilot and the summaries use the
        // seed the session really holds.
        const uint32_t seed = application.Options().seed;
        const double dt = options.dt;

        // The same input as the window's demo mode.
        auto pilot = DemoPilot::Install(e, seed, options.offers);

        bool inBattle = false, loaded = false;
        // Only records the load, since it runs inside the engine's step; the loop resets its own
        // state once the step has returned. The live count at readiness starts as 0 and is filled
        // in later.
        e.sceneLoaded.Add([&](const engine::Scene& scene) {
            result.loads.push_back({scene.name, e.LiveObjectCount(), 0});
            loaded = true;
            inBattle = scene.name != Zelvo::MainMenuScene::sceneName;
        });

        // Comes after the pilot and the handler above are in place, so both see this first load,
        // and it becomes the first entry of `loads`.
        e.LoadSceneNow(Zelvo::MainMenuScene::sceneName);
        double sceneStart = e.time.unscaledTime;
        size_t menuPressesBefore = 0;
        int played = 0;
        GameRound* round = nullptr;
        bool readyNoted = false, ended = false;
        uint64_t battleFrame0 = 0;
        double battleSim0 = 0;
        auto wall0 = std::chrono::steady_clock::now();
        while (true) {
            e.Step(dt);
            // A stop signal is looked at between steps, never in the middle of a frame. The
            // profile is saved and the status stays 0, so the battles completed so far are still
            // reported.
            if (StopSignal() != 0) {
                result.stopped = true;
                SaveOnStop();
                break;
            }
            if (loaded) {
                loaded = false;
                sceneStart = e.time.unscaledTime;
                // readyNoted serves both kinds of scene: in the menu it marks the end of its
                // initialisation, in a battle the start of the round. The round pointer belongs to
                // the scene just left, so it is dropped and looked up again.
                readyNoted = ended = false;
                round = nullptr;
                if (inBattle) {
                    battleFrame0 = e.time.frameCount;
                    battleSim0 = e.time.unscaledTime;
                    wall0 = std::chrono::steady_clock::now();
                }
            }
            const double inScene = e.time.unscaledTime - sceneStart;
            if (!inBattle) {
                auto* menu = engine::FindObjectOfType<EntryPointMain>();
                if (menu && menu->InitCompleted() && !readyNoted) {
                    readyNoted = true;
                    if (!result.loads.empty()) result.loads.back().liveReady = e.LiveObjectCount();
                    // The run ends only once the menu is ready again, not at the last round's end.
                    // With battles:2 and no other loads this gives five: menu, battle, menu,
                    // battle, menu. The object count is noted just before, so the last menu can be
                    // compared with the first.
                    if (played >= wanted) break;
                }
                // Counted from the menu's load in simulated time, and it applies after every
                // return to the menu, not just to the first start.
                if (inScene > kMenuLimitSeconds)
                    throw std::runtime_error("the menu did not start a battle within " +
                                             std::to_string(static_cast<int>(kMenuLimitSeconds)) + " s" +
                                             (options.offline ? " (no battle starts without a connection)" : ""));
                continue;
            }
            if (!round)
                if (auto* entry = engine::FindObjectOfType<EntryPointGame>()) round = entry->round;
            // The entry may need some frames to make its round, so its absence is an error only
            // after 10 simulated seconds.
            if (!round && inScene > 10)
                throw std::runtime_error("the scene '" + e.ActiveScene().name + "' has no battle entry (EntryPointGame)");
            if (round && round->IsStarted() && !readyNoted) {
                readyNoted = true;
                result.loads.back().liveReady = e.LiveObjectCount();
            }
            // The scene stays loaded while the game-over screen is up, so `ended` keeps the round
            // from being counted and summarised again in each of those frames.
            if (round && round->IsEnded() && !ended) {
                ended = true;
                ++played;
                auto* entry = engine::FindObjectOfType<EntryPointGame>();
                nlohmann::ordered_json s = BattleSummary(PlayedMode(), *entry, e.ActiveScene().name, seed);
                // Measured from the step that loaded the battle, so the countdown is included:
                // loaded at frame 500 and ended at 4100 gives 3600. simSeconds covers the same
                // span on the engine's unscaled clock, wallSeconds in real time.
                s["frames"] = e.time.frameCount - battleFrame0;
                s["simSeconds"] = e.time.unscaledTime - battleSim0;
                s["wallSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
                // Battle() is not null here: the pilot makes that object when the battle scene
                // loads and drops it only when the menu does.
                s["offers"] = pilot->Battle()->Answers(battleSim0);
                nlohmann::ordered_json menuPresses = nlohmann::ordered_json::array();
                const auto& presses = pilot->Menu().Presses();
                // The pilot's log runs over the whole session, so each battle takes only the
                // presses added since the one before. If the first battle left three entries in
                // it, the second starts at index 3.
                for (size_t i = menuPressesBefore; i < presses.size(); ++i)
                    menuPresses.push_back({{"window", presses[i].window}, {"button", presses[i].button}});
                menuPressesBefore = presses.size();
                s["menu"] = std::move(menuPresses);
                s["profile"] = ProfileJson(Persistent::PlayerData());
                result.battles.push_back(std::move(s));
            }
            // One limit covers the whole stay in the scene, the round and the way back to the
            // menu, and the message tells which of the two did not finish.
            if (inScene > kBattleLimitSeconds)
                throw std::runtime_error("the battle in '" + e.ActiveScene().name + "' did not " +
                                         (ended ? "go back to the menu" : "end") + " within " +
                                         std::to_string(static_cast<int>(kBattleLimitSeconds)) + " s");
        }
        // The pilot stops feeding input before the final save is checked. A problem with that save
        // is kept apart from the status, so the summaries can still be written.
        e.inputFeeder = nullptr;
        result.saveProblem = FinalSaveProblem();
    } catch (const engine::DataError& ex) {
        result.status = 2;
        result.message = ex.what();
    } catch (const std::exception& ex) {
        result.status = 1;
        result.message = std::string("gloopolis: ") + ex.what();
    }
    return result;
}

// Gives nullopt when the options do not ask for this loop, leaving the run to the caller;
// otherwise the exit status.
std::optional<int> MaybeRunMenuLoop(const SessionOptions& options, const std::string& summary) {
    if (!WantsMenuLoop(options)) return std::nullopt;
    SessionOptions o = options;
    // Only a missing condition is replaced, by one battle. Another kind, such as frames:N, is
    // passed on and refused by RunMenuLoop with status 2.
    if (!o.until) o.until = StopCondition{StopCondition::Kind::Battles, 1, "battles:1"};
    MenuLoopResult r = RunMenuLoop(o);
    if (r.status != 0) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        // No summary is written for a failed run, even if some of its battles were completed.
        return r.status;
    }
    try {
        const std::string where = summary.empty() ? "-" : summary;
        WriteText(where, r.battles.dump(2) + "\n");
        // The closing line is left out when the JSON itself goes to standard output, which would
        // otherwise no longer parse.
        if (where != "-" && !o.quiet)
            std::printf("gloopolis: %zu battle(s) from the menu, summaries in %s\n", r.battles.size(), where.c_str());
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "gloopolis: %s\n", ex.what());
        return 1;
    }
    if (!r.saveProblem.empty()) {
        std::fprintf(stderr, "%s\n", r.saveProblem.c_str());
        return 1;
    }
    // A run cut short by a signal gets here too, with status 0 in its result, so the exit status
    // is asked from the signal's side.
    return StopSignalStatus(0);
}

}  // namespace harness::menu
