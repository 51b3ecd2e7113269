// gloopolis-soak: many headless battles in one process, across modes, cities, seeds, offer
// answers and ad outcomes, with the battle invariants checked after every frame and the stored
// profile's counters checked after every round. One data folder serves the whole run, so the
// profile carries over from round to round as in a player's sessions.
//
//   gloopolis-soak --battles 500 --seed 1                    # both cities, full rounds
//   gloopolis-soak --battles 20 --seed 7 --scene tests/.../SmallCity.json --stop-after 40
//
//   gloopolis-soak --report 20 --seed 1                      # the balance table
//
// --report N plays N seeds per row and city with the autopilot, the same checks running, and
// prints one table: Classic, Eat All and Deathmatch with the offers refused, Eat All with every
// offer taken (ads fill), and Classic and Eat All with nobody at the controls.
//
// Battle i (from --first, default 0) plays mode i % 3, ad outcome (i / 3) % 4, offers (i / 12) % 2
// and city (i / 24) % C, with seed S + i, so 24 x C battles cover every combination. Exit status: 0 when every battle
// ran and no invariant broke, 1 otherwise, 2 for bad arguments.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/battle/BattleRunner.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/TempFolder.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tools/soak/SoakChecks.h"

namespace {

// Reads the profile straight from the store in the data folder, not from the game's memory, so it
// shows what was really saved. No key yet means a new player and gives a default profile. An
// unreadable profile is recorded as a violation and also yields the default, so the run can go on.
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

// One row of the balance report: how the battles of a mode are played.
using GameMode = GameSettings::GameMode;
using harness::Offers;

struct ReportRow {
    const char* name;
    GameMode mode;
    Offers offers;
    bool autopilot;
};

// The table is printed in this order. RunReport recognises Deathmatch rows by the prefix
// "deathmatch" in the name, so renaming that row would blank its column of endings.
constexpr ReportRow kReportRows[] = {
    {"classic", GameMode::Classic, Offers::Refuse, true},
    {"eatall", GameMode::EatAll, Offers::Refuse, true},
    {"eatall+ext", GameMode::EatAll, Offers::Accept, true},
    {"deathmatch", GameMode::Deathmatch, Offers::Refuse, true},
    {"classic idle", GameMode::Classic, Offers::Refuse, false},
    {"eatall idle", GameMode::EatAll, Offers::Refuse, false},
};

// Takes its argument by value because it sorts it; the caller's list keeps its order. An even
// count averages the middle pair: 2, 4, 7, 9 gives 5.5. An empty list gives 0, so callers that
// want a dash must test for emptiness first.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A zero whole gives 0 instead of dividing by it.
double Percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

// Totals for one row in one city. The battles and failed counts and the broken map cover every
// battle played, while the remaining counters and the lists take only battles whose round ended,
// so a list can be shorter than the battle count.
struct RowResult {
    int battles = 0, failed = 0, first = 0, last = 0, botBig = 0, won = 0, wonBy120 = 0;
    int dmSurvivor = 0, dmEaten = 0, dmTime = 0;
    std::vector<double> playerLevels, bestBot, bestShare, botLevels, shares;
    std::map<std::string, uint64_t> broken;
};

// Plays the report's battles and prints its table; the exit status is 1 when a rule broke.
int RunReport(int seeds, uint32_t seed, const std::vector<std::string>& scenes, const std::vector<GameMode>& modes,
              const std::filesystem::path& dir,
              const std::string& dataRoot, double dt, bool verbose, const soak::BattleChecker::Settings& settings) {
    // A vector rather than a map, so that the table keeps the order in which the rows were played.
    std::vector<std::pair<std::string, RowResult>> results;
    uint64_t brokenTotal = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    int done = 0;
    auto wanted = [&](const ReportRow& row) { return std::find(modes.begin(), modes.end(), row.mode) != modes.end(); };
    int rows = 0;
    // The rows are counted before playing because the progress line needs the final number: 20
    // seeds, 2 cities and 6 rows make 240 battles.
    for (const ReportRow& row : kReportRows) rows += wanted(row) ? 1 : 0;
    const int total = seeds * static_cast<int>(scenes.size()) * rows;
    for (const ReportRow& row : kReportRows)
        for (const std::string& scene : scenes) {
            if (!wanted(row)) continue;
            RowResult r;
            for (int i = 0; i < seeds; ++i) {
                harness::BattleRunOptions o;
                o.dataDir = dir.string();
                o.dataRoot = dataRoot;
                // The seeds restart for each row and city, so the rows are played from the same
                // seeds and their figures can be compared.
                o.seed = seed + static_cast<uint32_t>(i);
                o.seedGiven = true;
                o.mode = row.mode;
                o.ads = harness::AdMode::Fill;
                o.offers = row.offers;
                o.scene = scene;
                o.autopilot = row.autopilot;
                o.online = true;
                o.dt = dt;
                o.quiet = !verbose;
                o.summary = (dir / "summary.json").string();
                // A new record and checker for each battle. The frame callback refers to this
                // checker, so the checker must stay alive until RunHeadlessBattle returns.
                soak::Violations v;
                soak::BattleChecker checker(v, settings);
                o.onFrame = [&](engine::Engine& e, GameRound* round) { checker.Frame(e, round); };
                Persistent::Reset();
                // Every battle starts from a new profile: no skills or avatars bought by the last.
                std::filesystem::remove_all(dir);
                // The folder was just deleted and has to exist again before the battle writes its
                // profile and summary into it.
                engine::EnsureDataDir(dir);
                const int status = harness::RunHeadlessBattle(o);
                harness::ResetProcessState();
                // Finish() is called only for a battle that ran properly. After a failed exit, a
                // missing round end would follow from the failure and only add noise to it.
                if (status != 0) v.Add("exit", "seed " + std::to_string(o.seed) + " exited with " + std::to_string(status));
                else checker.Finish(false);
                // The carriage return redraws one progress line, and stderr keeps it out of the
                // table on stdout.
                std::fprintf(stderr, "\r%d of %d battles", ++done, total);
                const soak::BattleStats& st = checker.Stats();
                ++r.battles;
                // Counts the battle once however many rules it broke; brokenTotal below adds up
                // the single violations and decides the exit status.
                if (v.Total()) {
                    ++r.failed;
                    for (const std::string& m : v.messages)
                        std::fprintf(stderr, "\n  %s %s seed %u: %s", row.name, scene.c_str(), o.seed, m.c_str());
                }
                for (const auto& [kind, count] : v.counts) {
                    r.broken[kind] += count;
                    brokenTotal += count;
                }
                // An unfinished battle adds nothing to the figures below, yet it stays in the
                // battle count that the percentages divide by: 9 first places in 20 runs read 45%
                // even if only 18 of them ended.
                if (!st.ended) continue;
                if (st.playerPlace == 0) ++r.first;
                r.playerLevels.push_back(st.playerLevel);
                if (!st.botLevels.empty()) {
                    const int best = *std::max_element(st.botLevels.begin(), st.botLevels.end());
                    r.bestBot.push_back(best);
                    // The strongest bot's level as a percentage of the player's: 12 against 8
                    // gives 150, so above 100 means that a bot outgrew the player. A player level
                    // of 0 gives 0 rather than a division by zero.
                    r.bestShare.push_back(st.playerLevel ? 100.0 * best / st.playerLevel : 0);
                    // The levels of single bots are pooled over the row's battles, so the printed
                    // spread is over bots and not over battles.
                    for (int l : st.botLevels) r.botLevels.push_back(l);
                }
                if (st.botAteBig) ++r.botBig;
                if (st.won) ++r.won;
                if (row.mode == GameMode::EatAll) {
                    // Filled for Eat All alone. The table relies on this: a row whose share list
                    // is empty prints dashes in the Eat All columns.
                    r.shares.push_back(100.0 * st.shareAt120);
                    if (st.allEatenBy120) ++r.wonBy120;
                    // Places count from 0, and 8 is taken as the last tier. The number is fixed
                    // here, so it has to follow any change in the number of Eat All thresholds.
                    if (st.playerPlace == 8) ++r.last;
                }
                if (row.mode == GameMode::Deathmatch) {
                    // The order decides the overlaps. A round with one slime left alive and the
                    // reason "EATEN!" counts as a survivor ending, because the first test already
                    // holds. What matches neither test falls to time, so the three counters add up
                    // to the ended battles. The reasons are compared as literal text and must
                    // match the round's wording exactly.
                    if (st.reason == "WIN!!!" || (st.aliveAtEnd == 1 && st.reason != "Time is over")) ++r.dmSurvivor;
                    else if (st.reason == "EATEN!") ++r.dmEaten;
                    else ++r.dmTime;
                }
            }
            // Labels the row with the mode and the bare scene name, so a scene file such as
            // SmallCity.json shows as "SmallCity". The result can be moved from, as the next pass
            // declares a new one.
            results.emplace_back(std::string(row.name) + " " + std::filesystem::path(scene).stem().string(), std::move(r));
        }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::fprintf(stderr, "\n");

    std::printf("Balance report: %d seeds per row and city from seed %u, the autopilot playing (idle rows: no input)\n\n",
                seeds, seed);
    std::printf("%-24s %4s %6s %6s %11s %11s %7s %12s %6s %8s %7s %7s %10s %6s\n", "mode city", "runs", "1st%", "last%", "AP level",
                "best bot", "bot/AP", "bot levels", "bigF%", "share120", "win120", "win%", "DM s/e/t", "broken");
    std::printf("%-24s %4s %6s %6s %11s %11s %7s %12s %6s %8s %7s %7s %10s %6s\n", "", "", "", "", "med (range)", "med (range)",
                "med %", "min/med/max", "", "median%", "%", "", "", "");
    // Formats a list as median and extremes: 6, 8, 13 becomes "8 (6-13)". An empty list gives a
    // dash, which also keeps min_element from being dereferenced at the end.
    auto range = [](const std::vector<double>& v) {
        char t[32];
        if (v.empty()) return std::string("-");
        std::snprintf(t, sizeof t, "%.0f (%.0f-%.0f)", Median(v), *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return std::string(t);
    };
    for (const auto& [name, r] : results) {
        // The columns start as dashes and are overwritten only where the row has such data, so a
        // dash means not applicable and differs from a measured 0.
        char spread[32] = "-", share[16] = "-", win120[16] = "-", dm[24] = "-";
        if (!r.botLevels.empty())
            std::snprintf(spread, sizeof spread, "%.0f/%.0f/%.0f", *std::min_element(r.botLevels.begin(), r.botLevels.end()),
                          Median(r.botLevels), *std::max_element(r.botLevels.begin(), r.botLevels.end()));
        if (!r.shares.empty()) {
            std::snprintf(share, sizeof share, "%.1f", Median(r.shares));
            std::snprintf(win120, sizeof win120, "%.0f", Percent(r.wonBy120, r.battles));
        }
        if (name.rfind("deathmatch", 0) == 0) std::snprintf(dm, sizeof dm, "%d/%d/%d", r.dmSurvivor, r.dmEaten, r.dmTime);
        uint64_t broken = 0;
        for (const auto& [kind, count] : r.broken) broken += count;
        char last[16] = "-";
        if (!r.shares.empty()) std::snprintf(last, sizeof last, "%.0f", Percent(r.last, r.battles));
        // The c_str() pointers come from temporary strings, which live until the end of this whole
        // call, so they must stay inside it and not be stored in variables first. Adding 0.5
        // before the cast rounds to the nearest whole number: 87.6 prints as 88.
        std::printf("%-24s %4d %6.0f %6s %11s %11s %7s %12s %6s %8s %7s %7.0f %10s %6llu\n", name.c_str(), r.battles,
                    Percent(r.first, r.battles), last, range(r.playerLevels).c_str(), range(r.bestBot).c_str(),
                    r.bestShare.empty() ? "-" : std::to_string(static_cast<int>(Median(r.bestShare) + 0.5)).c_str(), spread,
                    r.botLevels.empty() ? "-" : std::to_string(static_cast<int>(Percent(r.botBig, r.battles) + 0.5)).c_str(),
                    share, win120, Percent(r.won, r.battles), dm, static_cast<unsigned long long>(broken));
    }
    std::printf("\n1st%%: the player finished first (Eat All: place 0, the city eaten whole); last%%: Eat All\n"
                "in the last tier; bigF%%: battles in which some bot ate a car or a building; share120: the Eat\n"
                "All share eaten at 120 s; win120: eaten whole within 120 s; win%%: won by the end (with the\n"
                "extension where taken); DM s/e/t: Deathmatch ends by a last survivor / the player eaten / time.\n");
    // Merges the rows' violations by kind for the closing line. The map prints the kinds in
    // alphabetical order.
    std::map<std::string, uint64_t> kinds;
    for (const auto& [name, r] : results)
        for (const auto& [kind, count] : r.broken) kinds[kind] += count;
    std::printf("broken rules: %llu", static_cast<unsigned long long>(brokenTotal));
    for (const auto& [kind, count] : kinds) std::printf("  %s %llu", kind.c_str(), static_cast<unsigned long long>(count));
    std::printf("\n%d battles in %.0f wall s\n", done, wall);
    return brokenTotal ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"gloopolis-soak: many headless battles with their invariants checked"};
    int battles = 20;
    int first = 0;
    uint32_t seed = 1;
    std::vector<std::string> scenes;
    std::vector<std::string> modeNames;
    for (GameMode m : harness::kBattleModes) modeNames.push_back(harness::BattleModeName(m));
    // Starts as the full list, so leaving out --modes plays them all. The separate modeNames stays
    // unchanged as the set of allowed words for the check on that option.
    std::vector<std::string> modeTexts = modeNames;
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
    cli.add_option("--modes", modeTexts, "the modes to play (default classic eatall deathmatch)")
        ->check(CLI::IsMember(modeNames));
    cli.add_option("--dt", dt, "frame time in seconds")->check(CLI::Range(1e-3, 0.1));
    cli.add_option("--stop-after", stopAfter, "stop each battle after this many simulated seconds (0: the whole round)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data", dataRoot, "folder of the game's data files")->check(CLI::ExistingDirectory);
    cli.add_option("--data-dir", dataDir, "folder for the profile (default: a fresh temporary folder)");
    cli.add_option("--mesh-tolerance", settings.meshTolerance, "largest distance of a slime from the walkable mesh");
    cli.add_flag("--verbose", verbose, "let the battles log");
    int report = 0;
    cli.add_option("--report", report, "print the balance table of this many seeds per mode and city")
        ->check(CLI::PositiveNumber);
    // On a parse error or a help request this macro returns from main, so the code below sees only
    // values that passed the checks above.
    CLI11_PARSE(cli, argc, argv);
    // Filled in after parsing, so any --scene given replaces both default cities instead of adding
    // to them.
    if (scenes.empty()) scenes = {"NewYork", "Village"};
    std::vector<GameMode> modes;
    for (const std::string& text : modeTexts) {
        std::string error;
        modes.push_back(*harness::ParseBattleMode(text, error));  // the check above let only names through
    }

    std::filesystem::path dir;
    // Declared outside the branch that fills it, so the temporary folder's object lives until main
    // returns and spans every battle.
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
        dir = dataDir;
        engine::EnsureDataDir(dir);
    }

    // The report takes its own number of seeds and plays full rounds; --battles, --first and
    // --stop-after are not passed on to it.
    if (report > 0) return RunReport(report, seed, scenes, modes, dir, dataRoot, dt, verbose, settings);

    // The order in these two arrays is part of what a battle index means. Reordering them would
    // make an index given to --first replay a different battle.
    const Offers offers[] = {Offers::Refuse, Offers::Accept};
    const harness::AdMode ads[] = {harness::AdMode::Fill, harness::AdMode::NoFill, harness::AdMode::Fail,
                                   harness::AdMode::Cancel};
    // Collects only the counts over the run. The messages are printed with their own battle and
    // not kept.
    soak::Violations all;
    int failed = 0;
    uint64_t totalFrames = 0;
    double totalSim = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    // The index works like a number with mixed digits, the mode turning fastest and the city
    // slowest. With three modes and two cities, battle 29 takes the third mode (29 % 3 = 2),
    // NoFill (9 % 4 = 1), Refuse (2 % 2 = 0) and the second city (1 % 2 = 1). So a failing battle
    // can be repeated alone with --first 29 --battles 1 and the same options, though from whatever
    // profile the folder then holds.
    for (int i = first; i < first + battles; ++i) {
        const size_t n = static_cast<size_t>(i);
        harness::BattleRunOptions o;
        o.dataDir = dir.string();
        o.dataRoot = dataRoot;
        o.seed = seed + static_cast<uint32_t>(i);
        o.seedGiven = true;
        o.mode = modes[n % modes.size()];
        // The divisor stays 3 whatever --modes says, so with a single mode each ad outcome is
        // played three battles in a row.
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
        std::snprintf(label, sizeof label, "battle %d (%s, %s, seed %u, offers %s, ads %s)", i,
                      harness::BattleModeName(o.mode), std::filesystem::path(o.scene).stem().c_str(), o.seed,
                      harness::OffersName(o.offers), engine::AdModeName(o.ads));

        soak::Violations v;
        // Must be read before the battle runs, as the comparison needs the state that the previous
        // battle left behind. The violations record is declared first because this read can
        // already add to it.
        const PlayerData before = StoredProfile(dir, v, label);
        soak::BattleChecker checker(v, settings);
        // These three keep their defaults if the battle never delivers a summary; it then shows 0
        // frames and adds nothing to the totals.
        bool stopped = false;
        uint64_t frames = 0;
        double sim = 0;
        o.onFrame = [&](engine::Engine& e, GameRound* round) { checker.Frame(e, round); };
        o.onSummary = [&](const std::string& text) {
            auto j = nlohmann::json::parse(text);
            // Each value() call falls back to its default when the summary lacks the key, whereas
            // malformed text would make parse() throw.
            stopped = j.value("stopped", false);
            frames = j.value("frames", uint64_t{0});
            sim = j.value("simSeconds", 0.0);
        };
        // Each battle loads the profile from the store, as a new session of the game would.
        Persistent::Reset();
        const auto t0 = std::chrono::steady_clock::now();
        const int status = harness::RunHeadlessBattle(o);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Done whatever the status was, since the next battle starts in this same process.
        harness::ResetProcessState();
        if (status != 0) {
            v.Add("exit", std::string(label) + " exited with status " + std::to_string(status));
        } else {
            checker.Finish(stopped);
            // The second read must wait until the battle is over. It is skipped after a failed
            // exit, where there is no telling which counters should have moved.
            const PlayerData after = StoredProfile(dir, v, label);
            soak::CheckProfileCounters(before, after, checker.Outcome(), v, label);
        }
        totalFrames += frames;
        totalSim += sim;
        std::printf("%-80s %6llu frames %7.1f s sim %6.2f s wall  %s\n", label, static_cast<unsigned long long>(frames),
                    sim, wall, v.Total() ? "FAIL" : (stopped ? "ok (stopped)" : "ok"));
        for (const std::string& m : v.messages) std::printf("    %s\n", m.c_str());
        // Redirected output is normally buffered in large blocks; flushing after each battle lets
        // a long run be followed and keeps the finished lines if a later battle crashes.
        std::fflush(stdout);
        if (v.Total()) ++failed;
        // Adds up counts directly instead of calling Add(), which would raise a kind by one only
        // and store its message again.
        for (const auto& [kind, count] : v.counts) all.counts[kind] += count;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("\n%d battles, %d failed; %llu frames, %.0f simulated s in %.1f wall s\n", battles, failed,
                static_cast<unsigned long long>(totalFrames), totalSim, wall);
    for (const auto& [kind, count] : all.counts) std::printf("  %-12s %llu violations\n", kind.c_str(),
                                                             static_cast<unsigned long long>(count));
    // One broken rule in one battle is enough for status 1. The number of failed battles is not
    // returned, as an exit status keeps only its low 8 bits and 256 would read as success.
    return failed ? 1 : 0;
}
