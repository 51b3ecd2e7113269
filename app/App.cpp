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
    if (options.until.empty()) options.until = "battles:1";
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
    SessionOptions options;
    if (auto code = ParseOptions(argc, argv, options)) return *code;
    InstallStopSignals();
    // The system's language (the window adds the platform's preferred locales in front).
    options.systemLocales = Halvane::Localization::SupportedLangs::EnvironmentLocales();
    if (!options.replay.empty()) {
        replay::ReplayOptions r;
        r.file = options.replay;
        r.summary = options.summary.empty() ? "-" : options.summary;
        r.dataDir = options.dataDir;
        r.dataRoot = options.dataRoot;
        r.quiet = options.quiet;
        return replay::ReplayBattle(r).status;
    }
    if (auto code = menu::MaybeRunMenuLoop(options)) return *code;
    if (!options.mode.empty()) {
        BattleRunOptions b;
        b.dataDir = options.dataDir;
        b.dataRoot = options.dataRoot;
        b.seed = options.seed;
        b.seedGiven = options.seedGiven;
        b.mode = options.mode;
        if (!options.scene.empty()) b.scene = options.scene;
        b.autopilot = options.autopilot;
        b.offers = options.offers;
        b.ads = options.ads;
        b.summary = options.summary.empty() ? "-" : options.summary;
        b.dt = options.dt;
        b.quiet = options.quiet;
        b.memoryMb = options.memoryMb;
        b.offline = options.offline;
        b.online = options.online;
        b.stopAfterSeconds = options.stopAfter;
        if (!options.record.empty()) return replay::RecordBattle(b, options.record);
        return RunHeadlessBattle(b);
    }
    try {
        if (!options.headless) {
            std::string why;
            if (WindowAvailable(&why)) {
                // The window opens in the menu unless a scene is asked for.
                if (options.scene.empty()) options.scene = Zelvo::MainMenuScene::sceneName;
                options.systemLocales = WindowLocales();  // the platform's list, then the environment's
                Session app(options);
                app.Setup();
                WindowOptions w;
                w.gles = options.gles;
                w.fullscreen = options.fullscreen;
                w.vsync = !options.noVsync;
                w.frameCap = options.frameCap;
                w.screenshot = options.screenshot;
                w.frames = options.frames;
                w.width = options.width;
                w.height = options.height;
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
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "gloopolis: %s; no screenshot can be taken\n", why.c_str());
                return 1;
            }
            if (options.scene.empty() || options.scene == Zelvo::MainMenuScene::sceneName) {
                std::printf("gloopolis: %s; playing one headless autopilot battle from the menu instead\n",
                            why.c_str());
                std::fflush(stdout);
                return RunHeadlessDemo(options);
            }
            std::printf("gloopolis: %s; running headless instead\n", why.c_str());
            options.headless = true;
        }
        Session app(options);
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
