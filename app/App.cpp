/*
 * Turns the command line into one run and its exit status: a replay, the menu loop, a headless
 * battle, a window, or a plain headless scene. Main takes the first kind that applies; for the
 * window and the scene run it builds an App, whose Setup has to come before its engine is used and
 * whose destructor undoes several of the process-wide settings made there. A stop signal is only
 * recorded as a number, which the run loops poll through StopSignal and the exit paths turn into a
 * save and a status.
 */
#include "app/App.h"

#include "app/battle/BattleRunner.h"
#include "app/menu/DemoPilot.h"
#include "app/menu/MenuRunner.h"
#include "app/replay/Replay.h"
#include "app/stats/CityStats.h"
#include "app/window/WindowRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "engine/core/Debug.h"
#include "engine/core/Random.h"
#include "engine/data/DataError.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/navigation/NavMesh.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "game/GameSettings.h"
#include "game/battle/MainMenuScene.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/services/AnalyticsSdk.h"
#include "game/services/Metrics.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/TempFolder.h"

namespace app {

namespace {
const char* kDefaultScene = "Demo";
}

App::App(AppOptions o) : options(std::move(o)) {}

// The order matters: the engine goes first, while the preferences store and analytics are still
// installed, and the data folder's lock goes last, after the store has been taken out.
App::~App() {
    engineInstance.reset();
    // The process-wide switches go back to their defaults: no cheats, texts (if loaded) in English.
    Zelvo::Game::CheatsEnabled = false;
    // The sources go before the reload, so that it no longer follows --lang or the saved choice.
    Loc::ResetLanguageSources();
    if (Loc::Loaded() && Loc::Language() != Halvane::Localization::SupportedLangs::Default()) Loc::ReloadData();
    // Flush analytics while logging still works, not during static destruction.
    Zelvo::AnalyticsSdk::Install(nullptr);
    engine::Prefs::SetStore(nullptr);
    dataDirLock.reset();
}

namespace {
volatile std::sig_atomic_t stopSignal = 0;
// Only stores the number. Saving and logging use the heap and files, which a signal handler must
// not touch, so they are left to the code that polls StopSignal.
extern "C" void OnStopSignal(int signal) { stopSignal = signal; }
}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second one kills
    // The reset applies to each signal on its own: SIGTERM followed by SIGINT is still caught, and
    // the later number replaces the earlier one.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal; }

// A failure status wins over the signal. Otherwise the shell's convention holds, 128 plus the
// number: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
int StopSignalStatus(int status) { return status == 0 && stopSignal != 0 ? 128 + stopSignal : status; }

void SaveOnStop() {
    if (stopSignal == 0) return;
    engine::Debug::Log(std::string("stopping on signal ") + std::to_string(stopSignal));
    Persistent::Save();
}

// Returns the line to print, or an empty text when the last save or the retry worked. Callers turn
// a non-empty result into status 1, so a run whose progress is lost does not look successful.
std::string FinalSaveProblem() {
    if (!Persistent::LastSaveFailed()) return {};
    Persistent::Save();  // one more try: space may have come back
    if (!Persistent::LastSaveFailed()) return {};
    // The problem itself was told when it happened.
    return "gloopolis: the profile's last save failed, so this run's progress is not kept";
}

// Puts the process-wide state in place first and creates the engine after it, so the engine starts
// with the data root, store, seed and language settled. Trouble is reported by throwing; the App
// is already constructed then, so its destructor still cleans up.
void App::Setup() {
    if (!options.dataRoot.empty()) engine::Resources::SetRoot(options.dataRoot);
    engine::LoadProjectSettings(engine::Resources::Root());
    // A broken text table stops the game here, as other bad data does, not with blank screens.
    Loc::CheckGameTable();

    std::filesystem::path dataDir = options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir);
    engine::EnsureDataDir(dataDir);
    // The folder has to exist before it can be locked, and the lock is taken before the store
    // inside is opened.
    dataDirLock = std::make_unique<engine::DataDirLock>(dataDir);
    engine::Prefs::SetStore(engine::OpenSqliteStore(engine::PrefsFile(dataDir)));
    Zelvo::Metrics::SetDataFolder(dataDir);

    std::string adError;
    auto adMode = engine::ParseAdMode(options.ads, adError);
    if (!adMode) throw std::invalid_argument(adError);
    engine::Ads::SetSdk(std::make_shared<engine::SimulatedAdNetwork>(*adMode));

    if (options.memoryMb > 0) engine::SystemInfo::SetSystemMemorySizeOverride(options.memoryMb);
    if (options.offline) engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::NotReachable);
    if (options.online)
        engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    // The clock gives whole seconds, so two runs started within the same second share a seed. The
    // value is written back to the options, which lets the result line show a seed that can be
    // passed to --seed.
    uint32_t seed = options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
    options.seed = seed;
    engine::Random::InitState(seed);

    Zelvo::Game::CheatsEnabled = options.cheats;
    // The texts' language, chosen when a scene entry loads them: --lang, else the player's saved
    // choice, else the system's.
    Loc::Unload();
    Loc::SetLanguageSources(options.lang == "ru"   ? "Russian"
                            : options.lang == "en" ? "English"
                                                   : "",
                            [] { return Persistent::PlayerData().language; }, options.systemLocales);

    engineInstance = std::make_unique<engine::Engine>();
    engine::Engine& e = *engineInstance;
    // Positions count: SceneBuildIndex gives 1 for NewYork and 2 for Village, and that number goes
    // into the profile's lastLoadedLevel. Reordering this list means changing that function too.
    e.buildList = {"MainMenu", "NewYork", "Village"};
    engine::DataLoader::InstallSceneResolver(e);
    // Scenes with walkable floors get their navigation mesh at load, agents or not.
    engine::NavMesh::Install(e);
    if (options.headless) engine::Debug::SetEchoToStderr(!options.quiet);
}

std::string App::StartScene() const { return options.scene.empty() ? kDefaultScene : options.scene; }

// Has to run before the scene is loaded, so that a named city finds its level and a known avatar
// in the profile. Other scenes leave the profile alone here.
void App::PrepareStartScene(const std::string& scene) {
    if (IsNamedCity(scene)) PrepareProfileForCity(scene);
    if (options.autopilot) menu::DemoPilot::Install(*engineInstance, options.seed, options.offers == "accept");
}

RunResult App::RunHeadless() {
    engine::Engine& e = *engineInstance;
    std::string sceneName = StartScene();
    PrepareStartScene(sceneName);
    e.LoadSceneNow(sceneName);

    std::string error;
    std::optional<StopCondition> until =
        options.until.empty() ? StopCondition{StopCondition::Kind::Seconds, 10.0} : StopCondition::Parse(options.until, error);
    // Started after the load, so the wall time covers the steps alone.
    auto start = std::chrono::steady_clock::now();
    RunResult r;
    while (StopSignal() == 0) {
        if (until->kind == StopCondition::Kind::Frames && static_cast<double>(e.time.frameCount) >= until->value) break;
        // The small slack absorbs rounding: a time of 9.9999999999 counts as 10, where a bare
        // comparison would run one more frame.
        if (until->kind == StopCondition::Kind::Seconds && e.time.unscaledTime + 1e-9 >= until->value) break;
        e.Step(options.dt);
    }
    r.frames = e.time.frameCount;
    r.simSeconds = e.time.unscaledTime;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.scene = e.ActiveScene().name;
    return r;
}

namespace {

// What the play command does without a display: the menu's autopilot plays one battle and the
// result is printed in one line. The profile goes to a fresh folder unless --data-dir names one,
// so the autopilot never answers the player's own consent or spends their currency.
int RunHeadlessDemo(AppOptions options) {
    options.headless = true;
    options.autopilot = true;
    options.quiet = true;  // the game's log would bury the one line of result
    options.scene = Zelvo::MainMenuScene::sceneName;
    if (options.until.empty()) options.until = "battles:1";
    // Declared outside the condition so that the folder object lives until the function returns,
    // past the menu loop that uses it.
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
        // at() throws when a key is missing, which Main's handler reports with status 1. Places
        // count from 0 in the summary, so place 0 among 8 slimes is printed as place 1 of 8.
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
    // Done before any set-up, so a signal during loading is recorded too instead of killing the
    // process at once.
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
                // Lives only in this block. If no display turns up, it is destroyed before the
                // headless fallback below builds its own App, which gives up the data folder's
                // lock and the store in time.
                App app(options);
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
            // The headless fallback has no picture to write, so the request fails instead of
            // ending well without a file.
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "gloopolis: %s; no screenshot can be taken\n", why.c_str());
                return 1;
            }
            if (options.scene.empty() || options.scene == Zelvo::MainMenuScene::sceneName) {
                std::printf("gloopolis: %s; playing one headless autopilot battle from the menu instead\n",
                            why.c_str());
                // Flushed so that the notice comes out ahead of what the demo writes to standard
                // error, even when the output is a pipe.
                std::fflush(stdout);
                return RunHeadlessDemo(options);
            }
            std::printf("gloopolis: %s; running headless instead\n", why.c_str());
            options.headless = true;
        }
        App app(options);
        app.Setup();
        if (options.stats) return stats::RunCityStats(app);
        RunResult r = app.RunHeadless();
        SaveOnStop();
        // The seed is read from the App because Setup settles it in the App's own copy; the local
        // options still hold the value from the command line.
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
