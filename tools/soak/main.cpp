// gloopolis-soak: many headless battles in one process, across modes, cities, seeds, offer
// answers and ad outcomes, with the battle invariants checked after every frame and the stored
// profile's counters checked after every round. One data folder serves the whole run, so the
// profile carries over from round to round as in a player's sessions.
//
//   gloopolis-soak --battles 500 --seed 1                    # both cities, full rounds
//   gloopolis-soak --battles 20 --seed 7 --scene tests/.../SmallCity.json --stop-after 40
//
// Battle i (from --first, default 0) plays mode i % 3, ad outcome (i / 3) % 4, offers (i / 12) % 2
// and city (i / 24) % C, with seed S + i, so 24 x C battles cover every combination. Exit status: 0 when every battle
// ran and no invariant broke, 1 otherwise, 2 for bad arguments.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/battle/BattleRunner.h"
#include "engine/ads/AdSdk.h"
#include "engine/device/Application.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/TempFolder.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tools/soak/SoakChecks.h"

namespace {

// Reads the profile from the store on disk, not from the game's memory, so the comparison sees
// what a battle really saved. A missing key means a new player and yields defaults; unreadable
// data is recorded as a violation and also yields defaults, so the run can go on.
PlayerData StoredProfile(const std::filesystem::path& dir, soak::Violations& v, const std::string& battle) {
    auto store = engine::OpenSqliteStore(engine::PrefsFile(dir));
    if (!store->HasKey(Persistent::key)) return PlayerData();
    std::string error;
    auto data = PlayerDataFromJson(store->GetString(Persistent::key), &error);
    if (!data) {
        v.Add("profile", battle + ": the stored profile cannot be read: " + error);
        return PlayerData();
    }
    return *data;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"gloopolis-soak: many headless battles with their invariants checked"};
    int battles = 20;
    int first = 0;
    uint32_t seed = 1;
    std::vector<std::string> scenes;
    std::vector<std::string> modes{"classic", "eatall", "deathmatch"};
    double dt = 1.0 / 60.0;
    double stopAfter = 0;
    std::string dataRoot, dataDir;
    bool verbose = false;
    soak::BattleChecker::Settings settings;
    cli.add_option("--battles", battles, "how many battles")->check(CLI::PositiveNumber);
    cli.add_option("--first", first, "index of the first battle (picks its mode, ads, offers, city)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", seed, "seed of the first battle (battle i uses seed + i)");
    cli.add_option("--scene", scenes, "the cities to play (NewYork, Village or a battle scene file; default both)");
    cli.add_option("--modes", modes, "the modes to play (default classic eatall deathmatch)")
        ->check(CLI::IsMember({"classic", "eatall", "deathmatch"}));
    cli.add_option("--dt", dt, "frame time in seconds")->check(CLI::Range(1e-3, 0.1));
    cli.add_option("--stop-after", stopAfter, "stop each battle after this many simulated seconds (0: the whole round)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data", dataRoot, "folder of the game's data files")->check(CLI::ExistingDirectory);
    cli.add_option("--data-dir", dataDir, "folder for the profile (default: a fresh temporary folder)");
    cli.add_option("--mesh-tolerance", settings.meshTolerance, "largest distance of a slime from the walkable mesh");
    cli.add_flag("--verbose", verbose, "let the battles log");
    // Returns from main on bad arguments or --help, before any folder is created.
    CLI11_PARSE(cli, argc, argv);
    if (scenes.empty()) scenes = {"NewYork", "Village"};

    std::filesystem::path dir;
    // Declared outside the branch so the temporary folder object lives until main returns; every
    // battle keeps its store and summary there.
    std::optional<engine::TempFolder> scratch;
    if (dataDir.empty()) {
        try {
            scratch.emplace("gloopolis-soak");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "gloopolis-soak: %s\n", e.what());
            return 1;
        }
        dir = scratch->path();
    } else {
        // A profile already in a given folder becomes the starting point of the first battle.
        dir = dataDir;
        engine::EnsureDataDir(dir);
    }

    const char* offers[] = {"refuse", "accept"};
    const char* ads[] = {"fill", "nofill", "fail", "cancel"};
    // Gathers only counts for the closing table; the message texts are printed after each battle
    // and then dropped.
    soak::Violations all;
    int failed = 0;
    uint64_t totalFrames = 0;
    double totalSim = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    // The index alone picks the combination, so --first 37 --battles 1 with the same seed and
    // lists replays battle 37's settings, though from whatever profile the folder then holds.
    for (int i = first; i < first + battles; ++i) {
        const size_t n = static_cast<size_t>(i);
        app::BattleRunOptions o;
        o.dataDir = dir.string();
        o.dataRoot = dataRoot;
        // Unsigned addition, so a seed near the top of the range wraps around instead of
        // overflowing.
        o.seed = seed + static_cast<uint32_t>(i);
        o.seedGiven = true;
        // The index is read like a number with mixed digits, the mode changing fastest. With the
        // default lists, battle 37 gives 37 % 3 = 1 (eatall), 12 % 4 = 0 (fill), 3 % 2 = 1
        // (accept) and 1 % 2 = 1 (Village). Passing fewer modes changes only the first digit, so
        // some combinations then repeat or never meet.
        o.mode = modes[n % modes.size()];
        o.ads = ads[(n / 3) % 4];
        o.offers = offers[(n / 12) % 2];
        o.scene = scenes[(n / 24) % scenes.size()];
        o.autopilot = true;
        o.online = true;
        o.dt = dt;
        o.quiet = !verbose;
        o.stopAfterSeconds = stopAfter;
        o.summary = (dir / "summary.json").string();
        char label[256];
        // Only the file stem of the scene goes into the label, which keeps a long path from
        // filling the buffer; snprintf cuts off whatever still does not fit.
        std::snprintf(label, sizeof label, "battle %d (%s, %s, seed %u, offers %s, ads %s)", i, o.mode.c_str(),
                      std::filesystem::path(o.scene).stem().c_str(), o.seed, o.offers.c_str(), o.ads.c_str());

        // Fresh for each battle, so one failure does not mark the following ones. It is declared
        // before the checker, which keeps a reference to it.
        soak::Violations v;
        // Must be read before the battle runs, since the battle writes to the same store.
        const PlayerData before = StoredProfile(dir, v, label);
        soak::BattleChecker checker(v, settings);
        bool stopped = false;
        uint64_t frames = 0;
        double sim = 0;
        o.onFrame = [&](engine::Engine& e, GameRound* round) { checker.Frame(e, round); };
        // The summary is the source of `stopped`, which Finish needs to choose between one
        // expected end event and none. Absent fields fall back to false or zero.
        o.onSummary = [&](const std::string& text) {
            auto j = nlohmann::json::parse(text);
            stopped = j.value("stopped", false);
            frames = j.value("frames", uint64_t{0});
            sim = j.value("simSeconds", 0.0);
        };
        // Each battle loads the profile from the store, as a new session of the game would.
        Persistent::Reset();
        const auto t0 = std::chrono::steady_clock::now();
        const int status = app::RunHeadlessBattle(o);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Drops the in-memory profile again and clears the ad SDK and the reachability override,
        // which are process-wide and would otherwise carry over into the next battle.
        Persistent::Reset();
        engine::Ads::SetSdk(nullptr);
        engine::Application::SetInternetReachabilityOverride(std::nullopt);
        // After a failed exit the end-of-round and profile checks are skipped, because their
        // expectations hold only for a run that finished normally. Violations found during its
        // frames still count.
        if (status != 0) {
            v.Add("exit", std::string(label) + " exited with status " + std::to_string(status));
        } else {
            checker.Finish(stopped);
            const PlayerData after = StoredProfile(dir, v, label);
            soak::CheckProfileCounters(before, after, checker.Outcome(), v, label);
        }
        totalFrames += frames;
        totalSim += sim;
        // A stopped battle can still be ok; any violation at all, even one without a stored
        // message, turns the line to FAIL.
        std::printf("%-80s %6llu frames %7.1f s sim %6.2f s wall  %s\n", label, static_cast<unsigned long long>(frames),
                    sim, wall, v.Total() ? "FAIL" : (stopped ? "ok (stopped)" : "ok"));
        for (const std::string& m : v.messages) std::printf("    %s\n", m.c_str());
        // Flushed per battle so progress shows up at once in a pipe or log file, and finished
        // lines survive if a later battle crashes the process.
        std::fflush(stdout);
        // Counts battles, not violations: a battle with 40 violations adds 1 here and 40 to the
        // totals by kind.
        if (v.Total()) ++failed;
        for (const auto& [kind, count] : v.counts) all.counts[kind] += count;
    }
    // Spans the whole loop, including the profile reads and printing, so it comes out larger than
    // the sum of the per-battle times.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("\n%d battles, %d failed; %llu frames, %.0f simulated s in %.1f wall s\n", battles, failed,
                static_cast<unsigned long long>(totalFrames), totalSim, wall);
    for (const auto& [kind, count] : all.counts) std::printf("  %-12s %llu violations\n", kind.c_str(),
                                                             static_cast<unsigned long long>(count));
    return failed ? 1 : 0;
}
