#include "app/App.h"

#include <cstdio>
#include <optional>

#include "app/Options.h"
#include "app/window/WindowRun.h"
#include "engine/data/DataError.h"
#include "engine/storage/TempFolder.h"
#include "game/battle/MainMenuScene.h"
#include "game/common/Loc.h"
#include "harness/Session.h"
#include "harness/battle/BattleRunner.h"
#include "harness/menu/MenuRunner.h"
#include "harness/replay/Replay.h"
#include "harness/stats/CityStats.h"

namespace app {

using namespace harness;

namespace {

// What the play command does without a display: the menu's autopilot plays one battle and the
// result is printed in one line. The profile goes to a fresh folder unless --data-dir names one,
// so the autopilot never answers the player's own consent or spends their currency.
int RunHeadlessDemo(SessionOptions options) {
    options.headless = true;
    options.autopilot = true;
    options.quiet = true;  // the game's log would bury the one line of result
    options.scene = Zelvo::MainMenuScene::sceneName;
    if (!options.until) options.until = StopCondition{StopCondition::Kind::Battles, 1, "battles:1"};
    std::optional<engine::TempFolder> scratch;
    if (options.dataDir.empty()) {
        scratch.emplace("gloopolis-demo");
        options.dataDir = scratch->path().string();
    }
    menu::MenuLoopResult r = menu::RunMenuLoop(options);
    if (r.status != 0) {
        std::fprintf(stderr, "gloopolis: %s\n", r.message.c_str());
        return r.status;
    }
    if (!r.saveProblem.empty()) {
        std::fprintf(stderr, "%s\n", r.saveProblem.c_str());
        return 1;
    }
    for (const auto& b : r.battles) {
        const auto& p = b.at("player");
        std::printf("gloopolis: %s in %s, seed %u: %s (%s), place %d of %zu, level %d, %.0f points, %d kills, %.1f s\n",
                    b.at("mode").get<std::string>().c_str(), b.at("scene").get<std::string>().c_str(),
                    b.at("seed").get<uint32_t>(), b.at("won").get<bool>() ? "won" : "lost",
                    b.at("reason").get<std::string>().c_str(), p.at("place").get<int>() + 1, b.at("slimes").size(),
                    p.at("level").get<int>(), p.at("points").get<double>(), p.at("kills").get<int>(),
                    b.at("simSeconds").get<double>());
    }
    return StopSignalStatus(0);
}

}  // namespace

int Main(int argc, const char* const* argv) {
    AppOptions options;
    if (auto code = ParseOptions(argc, argv, options)) return *code;
    SessionOptions& session = options.session;
    InstallStopSignals();
    // The system's language (the window adds the platform's preferred locales in front).
    session.systemLocales = Halvane::Localization::SupportedLangs::EnvironmentLocales();
    if (!options.replay.empty()) {
        replay::ReplayOptions r;
        static_cast<SessionOptions&>(r) = session;
        r.file = options.replay;
        r.summary = options.summary.empty() ? "-" : options.summary;
        return replay::ReplayBattle(r).status;
    }
    if (!options.mode)
        if (auto code = menu::MaybeRunMenuLoop(session, options.summary)) return *code;
    if (options.mode) {
        BattleRunOptions b;
        static_cast<SessionOptions&>(b) = session;
        if (b.scene.empty()) b.scene = "NewYork";
        b.mode = *options.mode;
        b.summary = options.summary.empty() ? "-" : options.summary;
        b.stopAfterSeconds = options.stopAfter;
        if (!options.record.empty()) return replay::RecordBattle(b, options.record);
        return RunHeadlessBattle(b);
    }
    try {
        if (!session.headless) {
            std::string why;
            if (WindowAvailable(&why)) {
                // The window opens in the menu unless a scene is asked for.
                if (session.scene.empty()) session.scene = Zelvo::MainMenuScene::sceneName;
                session.systemLocales = WindowLocales();  // the platform's list, then the environment's
                Session app(session);
                app.Setup();
                WindowOptions& w = options.window;
                w.scene = app.StartScene();
                WindowResult r = RunWindow(app, w);
                SaveOnStop();
                const std::string saveProblem = r.noDisplay ? std::string() : FinalSaveProblem();
                if (r.status != 0) {
                    std::fprintf(stderr, "gloopolis: %s\n", r.message.c_str());
                    if (!saveProblem.empty()) std::fprintf(stderr, "%s\n", saveProblem.c_str());
                    return 1;
                }
                if (!saveProblem.empty()) {
                    std::fprintf(stderr, "%s\n", saveProblem.c_str());
                    return 1;
                }
                if (!r.noDisplay) return StopSignalStatus(0);
                why = r.message;
            }
            if (!options.window.screenshot.empty()) {
                std::fprintf(stderr, "gloopolis: %s; no screenshot can be taken\n", why.c_str());
                return 1;
            }
            if (session.scene.empty() || session.scene == Zelvo::MainMenuScene::sceneName) {
                std::printf("gloopolis: %s; playing one headless autopilot battle from the menu instead\n",
                            why.c_str());
                std::fflush(stdout);
                return RunHeadlessDemo(session);
            }
            std::printf("gloopolis: %s; running headless instead\n", why.c_str());
            session.headless = true;
        }
        Session app(session);
        app.Setup();
        if (options.stats) return stats::RunCityStats(app);
        RunResult r = app.RunHeadless();
        SaveOnStop();
        std::printf("gloopolis: scene '%s', seed %u: %llu frames, %.2f simulated seconds in %.3f wall seconds\n",
                    r.scene.c_str(), app.Options().seed, static_cast<unsigned long long>(r.frames), r.simSeconds,
                    r.wallSeconds);
        if (std::string problem = FinalSaveProblem(); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        return StopSignalStatus(0);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis: %s\n", e.what());
        return 1;
    }
}


}  // namespace app
