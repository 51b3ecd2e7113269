/*
 * Turns parsed options into a running game process and takes it down again. Setup fills
 * process-wide state first (resources, preferences store, ad network, overrides, random seed,
 * language) and creates the engine last, so PrepareStartScene and RunHeadless need Setup to have
 * run. RunHeadless prepares and loads the start scene, then steps frames until its limit or a stop
 * signal. The signal handler shares one number with that loop, which the functions for saving and
 * for the exit status read afterwards. The destructor undoes part of Setup, and ResetProcessState
 * clears further process state separately.
 */
#include "harness/Session.h"

#include "harness/battle/BattleRunner.h"
#include "harness/menu/DemoPilot.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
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

namespace harness {

namespace {
// The value as the user typed it, cut short: a message never repeats a 300-digit number.
std::string Shown(const std::string& text) {
    // Up to 24 characters pass whole; 25 or more become 20 plus three dots, so the short form is
    // never longer than the text it replaces.
    return text.size() <= 24 ? text : text.substr(0, 20) + "...";
}

}  // namespace

std::optional<StopCondition> StopCondition::Parse(const std::string& text, std::string& error) {
    auto colon = text.find(':');
    if (colon == std::string::npos) {
        error = "--until takes frames:N, seconds:S or battles:N, not '" + Shown(text) + "'";
        return std::nullopt;
    }
    // The first colon splits the text: "frames:600" gives "frames" and "600", while "frames:6:0"
    // leaves "6:0", which the number check refuses.
    std::string kind = text.substr(0, colon), number = text.substr(colon + 1);
    StopCondition c;
    c.text = text;
    if (kind == "frames") {
        c.kind = Kind::Frames;
        long long n = 0;
        auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
        // The end pointer must reach the end of the text, or "12abc" would pass as 12. An
        // overflowing number comes back as an error code. The upper limit also keeps the count
        // exact when it is stored as a double, which holds whole numbers up to 2^53.
        if (ec != std::errc() || p != number.data() + number.size() || n <= 0 || n > 1000000000000LL) {
            error = "--until frames:N needs a whole number of frames from 1 to 1e12, not '" + Shown(number) + "'";
            return std::nullopt;
        }
        c.value = static_cast<double>(n);
    } else if (kind == "battles") {
        c.kind = Kind::Battles;
        long long n = 0;
        auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
        if (ec != std::errc() || p != number.data() + number.size() || n <= 0 || n > 1000000) {
            error = "--until battles:N needs a whole number of battles from 1 to 1000000, not '" + Shown(number) + "'";
            return std::nullopt;
        }
        c.value = static_cast<double>(n);
    } else if (kind == "seconds") {
        c.kind = Kind::Seconds;
        char* end = nullptr;
        double s = std::strtod(number.c_str(), &end);
        // strtod also reads "inf" and "nan", and a NaN would slip past both range comparisons,
        // hence the isfinite test. "1.5s" fails because parsing stops at the "s".
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(s) || s <= 0 || s > 1e7) {
            error = "--until seconds:S needs a number of seconds above 0 and at most 1e7, not '" + Shown(number) + "'";
            return std::nullopt;
        }
        c.value = s;
    } else {
        error = "--until takes frames:N, seconds:S or battles:N, not '" + Shown(text) + "'";
        return std::nullopt;
    }
    return c;
}


const char* OffersName(Offers offers) { return offers == Offers::Accept ? "accept" : "refuse"; }

std::optional<Offers> ParseOffers(const std::string& text, std::string& error) {
    if (text == "accept") return Offers::Accept;
    if (text == "refuse") return Offers::Refuse;
    error = "--offers takes accept or refuse, not '" + text + "'";
    return std::nullopt;
}

namespace {
const char* kDefaultScene = "Demo";
}

Session::Session(SessionOptions o) : options(std::move(o)) {}

Session::~Session() {
    // The engine goes first, so whatever its objects do while being destroyed still finds the
    // store, the texts and the analytics in place.
    engineInstance.reset();
    // The process-wide switches go back to their defaults: no cheats, texts (if loaded) in English.
    Zelvo::Game::CheatsEnabled = false;
    Loc::ResetLanguageSources();
    // Runs after the language sources are reset, so the reload no longer sees this session's
    // choice. Texts that were never loaded, or are already in the default language, are left
    // alone.
    if (Loc::Loaded() && Loc::Language() != Halvane::Localization::SupportedLangs::Default()) Loc::ReloadData();
    // Flush analytics while logging still works, not during static destruction.
    Zelvo::AnalyticsSdk::Install(nullptr);
    engine::Prefs::SetStore(nullptr);
    // Released after Prefs has let go of the store, the reverse of the order in Setup.
    dataDirLock.reset();
}

namespace {
volatile std::sig_atomic_t stopSignal = 0;
// Storing a sig_atomic_t is about all a signal handler may portably do; logging and saving wait
// for SaveOnStop, in normal code.
extern "C" void OnStopSignal(int signal) { stopSignal = signal; }
}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second one kills
    // The reset to default applies to each signal separately: after a SIGINT, a first SIGTERM
    // still reaches the handler and replaces the stored number.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal; }

// A run that went well and was stopped by SIGTERM (15) gives 143; a status that is already
// non-zero is kept, so a real failure is not hidden by the signal.
int StopSignalStatus(int status) { return status == 0 && stopSignal != 0 ? 128 + stopSignal : status; }

void SaveOnStop() {
    if (stopSignal == 0) return;
    engine::Debug::Log(std::string("stopping on signal ") + std::to_string(stopSignal));
    Persistent::Save();
}

std::string FinalSaveProblem() {
    if (!Persistent::LastSaveFailed()) return {};
    Persistent::Save();  // one more try: space may have come back
    if (!Persistent::LastSaveFailed()) return {};
    // The problem itself was told when it happened.
    return "gloopolis: the profile's last save failed, so this run's progress is not kept";
}

void Session::Setup() {
    if (!options.dataRoot.empty()) engine::Resources::SetRoot(options.dataRoot);
    engine::LoadProjectSettings(engine::Resources::Root());
    // A broken text table stops the game here, as other bad data does, not with blank screens.
    Loc::CheckGameTable();

    std::filesystem::path dataDir = options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir);
    engine::EnsureDataDir(dataDir);
    // The folder has to exist before it can be locked, and the lock is taken before the store
    // inside it is opened.
    dataDirLock = std::make_unique<engine::DataDirLock>(dataDir);
    engine::Prefs::SetStore(engine::OpenSqliteStore(engine::PrefsFile(dataDir)));
    Zelvo::Metrics::SetDataFolder(dataDir);

    engine::Ads::SetSdk(std::make_shared<engine::SimulatedAdNetwork>(options.ads));

    if (options.memoryMb > 0) engine::SystemInfo::SetSystemMemorySizeOverride(options.memoryMb);
    if (options.offline) engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::NotReachable);
    // Tested after the offline option, so with both set this override is the one that stays.
    if (options.online)
        engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    uint32_t seed = options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
    // Written back so that the demo pilot gets the same seed as the engine, and Options() can
    // report a seed taken from the clock.
    options.seed = seed;
    engine::Random::InitState(seed);

    Zelvo::Game::CheatsEnabled = options.cheats;
    // The texts' language, chosen when a scene entry loads them: --lang, else the player's saved
    // choice, else the system's.
    Loc::Unload();
    // The saved choice is handed over as a function, so the profile is read when the language is
    // being chosen and not during Setup.
    Loc::SetLanguageSources(options.lang == Language::Russian   ? "Russian"
                            : options.lang == Language::English ? "English"
                                                                : "",
                            [] { return Persistent::PlayerData().language; }, options.systemLocales);

    engineInstance = std::make_unique<engine::Engine>();
    engine::Engine& e = *engineInstance;
    e.buildList = {"MainMenu", "NewYork", "Village"};
    engine::DataLoader::InstallSceneResolver(e);
    // Scenes with walkable floors get their navigation mesh at load, agents or not.
    e.Service<engine::NavMeshModule>();
    if (options.headless) engine::Debug::SetEchoToStderr(!options.quiet);
}

std::string Session::StartScene() const { return options.scene.empty() ? kDefaultScene : options.scene; }

void Session::PrepareStartScene(const std::string& scene) {
    // Has to happen before the scene loads, since the scene would otherwise start with the profile
    // as it was.
    if (IsNamedCity(scene)) PrepareProfileForCity(scene);
    if (options.autopilot) menu::DemoPilot::Install(*engineInstance, options.seed, options.offers);
}

RunResult Session::RunHeadless() {
    engine::Engine& e = *engineInstance;
    std::string sceneName = StartScene();
    PrepareStartScene(sceneName);
    e.LoadSceneNow(sceneName);

    const std::optional<StopCondition> until =
        options.until ? options.until : StopCondition{StopCondition::Kind::Seconds, 10.0, "seconds:10"};
    // The clock starts after the scene has loaded, so wallSeconds measures the frame loop without
    // loading time.
    auto start = std::chrono::steady_clock::now();
    RunResult r;
    while (StopSignal() == 0) {
        // Limits are tested before a step, so a run that already meets its limit steps no further
        // frame.
        if (until->kind == StopCondition::Kind::Frames && static_cast<double>(e.time.frameCount) >= until->value) break;
        // The small tolerance absorbs rounding: if simulated time lands a hair under 10 after 600
        // frames of 1/60 s, the run still ends there instead of taking one more frame.
        if (until->kind == StopCondition::Kind::Seconds && e.time.unscaledTime + 1e-9 >= until->value) break;
        e.Step(options.dt);
    }
    r.frames = e.time.frameCount;
    r.simSeconds = e.time.unscaledTime;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read at the end, so it names the scene the run finished in, which may differ from the one it
    // started in.
    r.scene = e.ActiveScene().name;
    return r;
}

// The destructor does not call this; code that runs several sessions in one process has to do so
// itself.
void ResetProcessState() {
    Persistent::Reset();
    engine::Ads::SetSdk(nullptr);
    engine::Application::SetInternetReachabilityOverride(std::nullopt);
}

}  // namespace harness
