// The headless battle runner, in process, on the small city fixture: a whole round from the
// countdown to its end with the offers answered through the pointer, the summary, and the
// profile and analytics left in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.h"
#include "engine/data/Fields.h"
#include "harness/Session.h"
#include "harness/battle/BattleRunner.h"
#include "engine/storage/KeyValueStore.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"
#include "tests/support/Fixtures.h"

namespace {

// The path climbs out of the data folder into the test tree. It goes to the runner as a file path,
// while RunnerCity passes a bare city name in the same option.
const std::string kFixture = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/../tests/game/battle/fixtures/SmallCity.json";

// Tests fill the options with Options, run the battle in this process, then read the results back
// from the same temporary folder. The framework builds a new fixture object for each test, so no
// summary, analytics or stored profile passes from one test to the next through that folder.
class RunnerTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // The profile is static state shared by the whole process, so a fresh folder alone would not
    // keep an earlier test's profile out.
    void SetUp() override { Persistent::Reset(); }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT has left the test body early, so the process
        // state is reset on that path too.
        harness::ResetProcessState();
    }

    // The three parse results are dereferenced without a check and the error text is dropped, so
    // callers must pass names the parsers accept. The tests of bad input go around this by
    // changing the finished options or by using the command line.
    harness::BattleRunOptions Options(const std::string& mode, const std::string& offers, const std::string& ads) {
        harness::BattleRunOptions o;
        o.dataDir = dir.path().string();
        // The tests look for this same 17 in the summary, so the number has to change in both
        // places.
        o.seed = 17;
        o.seedGiven = true;
        std::string error;
        o.mode = *harness::ParseBattleMode(mode, error);
        o.scene = kFixture;
        o.autopilot = true;
        o.offers = *harness::ParseOffers(offers, error);
        o.ads = *engine::ParseAdMode(ads, error);
        o.summary = (dir.path() / "summary.json").string();
        // A fixed step keeps the run independent of the machine's speed. At 30 steps a second, 90
        // seconds take 2700 steps.
        o.dt = 1.0 / 30.0;
        o.quiet = true;
        o.online = true;
        return o;
    }

    // The file is read anew on each call, so after a second run in the same folder this gives the
    // second result. If no summary was written, the parser throws on the empty stream and the test
    // fails there.
    nlohmann::json Summary() const {
        std::ifstream in(dir.path() / "summary.json");
        return nlohmann::json::parse(in);
    }

    // The log holds one JSON object per line, and matches come back in file order. Runs that share
    // a data folder add to the same log, so the counts cover the whole test and not just the last
    // run. A missing file gives an empty list, which the size checks then catch.
    std::vector<nlohmann::json> Analytics(const std::string& event) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir.path() / Zelvo::Metrics::fileName);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == event) out.push_back(j);
        }
        return out;
    }
};

TEST_F(RunnerTest, AClassicRoundRunsToItsEndAndWritesTheSummary) {
    // A failed run must stop the test here, because the checks below read a summary that may not
    // exist.
    ASSERT_EQ(harness::RunHeadlessBattle(Options("classic", "refuse", "nofill")), 0);
    const nlohmann::json s = Summary();
    for (const char* key : {"mode", "scene", "seed", "won", "reason", "player", "slimes", "eatenShare", "frames",
                            "simSeconds", "wallSeconds"})
        EXPECT_TRUE(s.contains(key)) << key;
    EXPECT_EQ(s["mode"], "classic");
    EXPECT_EQ(s["scene"], "NewYork");
    EXPECT_EQ(s["seed"], 17);
    EXPECT_EQ(s["slimes"].size(), 4u);
    for (const char* key : {"nickname", "place", "level", "points", "kills", "earnedCurrency"})
        EXPECT_TRUE(s["player"].contains(key)) << key;
    // Starting at -1 lets the first row hold place 0. The comparison accepts equal neighbours, so
    // shared places pass and only a step back fails.
    int previous = -1;
    for (const auto& slime : s["slimes"]) {
        EXPECT_TRUE(slime.contains("dead"));
        EXPECT_GE(slime["place"].get<int>(), previous) << "board order";
        previous = slime["place"];
    }
    EXPECT_GE(s["simSeconds"].get<double>(), 90.0);
    // Refused offers: half time, then time up (unless the player was eaten, which ends it).
    const auto& offers = s["offers"];
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // refusals.
    ASSERT_FALSE(offers.empty());
    for (const auto& o : offers) EXPECT_EQ(o["button"], "refuse");
    EXPECT_EQ(Analytics("level_finish").size(), 1u);
}

TEST_F(RunnerTest, TheProfileLastsAcrossRunsInTheDataFolder) {
    ASSERT_EQ(harness::RunHeadlessBattle(Options("eatall", "accept", "fill")), 0);
    const nlohmann::json first = Summary();
    EXPECT_EQ(first["mode"], "eatall");
    EXPECT_EQ(first["slimes"].size(), 1u);
    bool extended = false;
    // The flag stays true once a matching offer is found, whatever answers follow it.
    for (const auto& o : first["offers"]) extended = extended || (o["window"] == "extraTime" && o["button"] == "ok");
    // A round that is won may end before its time runs out, so the extension and the 180 seconds
    // are only required of a lost one.
    if (!first["won"].get<bool>()) {
        EXPECT_TRUE(extended) << "accepting with ads filled watches the extension";
        EXPECT_GE(first["simSeconds"].get<double>(), 180.0);
    }
    // Clearing the profile in memory forces the second run to take it from the data folder.
    // Without this, the level number checked below could come from memory and would say nothing
    // about storage.
    Persistent::Reset();
    ASSERT_EQ(harness::RunHeadlessBattle(Options("deathmatch", "refuse", "nofill")), 0);
    EXPECT_EQ(Summary()["mode"], "deathmatch");
    const auto starts = Analytics("level_start");
    // Both runs logged to the same folder, so two starts are expected. The size is asserted first
    // because the next line indexes the second entry.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["params"]["level_number"], 2) << "the second battle of the stored profile";
}

TEST_F(RunnerTest, BadOptionsAndDataAreRefusedWithOneLine) {
    const auto broken = dir.path() / "Broken.json";
    {
        // The inner block closes the stream, so the cut-off text is on disk before a case opens
        // the file.
        std::ofstream out(broken);
        out << "{\"name\": \"NewYork\", \"objects\": [ {\"name\": ";
    }
    // The small city with its battle entry missing the interface: broken scene data.
    const auto noUi = dir.path() / "NoUi.json";
    {
        std::ifstream in(kFixture);
        nlohmann::json city = nlohmann::json::parse(in);
        bool removed = false;
        // The lambda calls itself to reach battle entries at any depth, which is why it has a
        // named std::function type instead of auto. The key is erased before the loop over the
        // members starts, so no iterator is in use while the object changes.
        std::function<void(nlohmann::json&)> strip = [&](nlohmann::json& j) {
            if (j.is_object()) {
                if (j.value("type", "") == "EntryPointGame") removed = j.erase("gameUI") > 0;
                for (auto& [k, v] : j.items()) strip(v);
            } else if (j.is_array()) {
                for (auto& v : j) strip(v);
            }
        };
        strip(city);
        // If the fixture no longer held such an entry, the file would be an intact city and the
        // last case would test nothing.
        ASSERT_TRUE(removed);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file.
        std::ofstream(noUi) << city.dump();
    }
    struct Case {
        const char* what;
        std::function<void(harness::BattleRunOptions&)> change;
        const char* says;  // part of the error line
    };
    const Case cases[] = {
        {"unknown city", [](auto& o) { o.scene = "Atlantis"; }, "Atlantis"},
        {"missing scene file", [&](auto& o) { o.scene = (dir.path() / "Nowhere.json").string(); }, "Nowhere.json"},
        {"broken scene file", [&](auto& o) { o.scene = broken.string(); }, "Broken.json"},
        {"a battle entry without its interface", [&](auto& o) { o.scene = noUi.string(); }, "gameUI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from new, valid options, so only its own change can cause the refusal.
        auto o = Options("classic", "refuse", "fill");
        c.change(o);
        // Only one capture of stderr may be open at a time, so it is closed before the checks run.
        // Their messages then also reach the real output.
        testing::internal::CaptureStderr();
        const int status = harness::RunHeadlessBattle(o);
        const std::string err = testing::internal::GetCapturedStderr();
        // The reset comes before the checks so that the next case starts without a profile left by
        // this one.
        Persistent::Reset();
        EXPECT_EQ(status, 2);
        ASSERT_FALSE(err.empty());
        // The first newline must also be the last character. For "bad city\n" both sides are 8,
        // while "a\nb\n" gives 1 against 3. An empty string would make both sides the largest
        // size_t and pass, which is why emptiness is ruled out first.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // The cases share one folder, so a summary written by one of them would fail this check in
        // the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "summary.json"));
    }
}

// The same battle from the command line, as the game is started.
TEST_F(RunnerTest, TheCommandLinePlaysABattleAndRefusesBadArguments) {
    const std::string data = dir.path().string(), summary = (dir.path() / "summary.json").string();
    // The arguments are taken by value because the program name is inserted in front, and the
    // caller's list is used again afterwards. The error text comes back through the reference,
    // replacing that of the previous call.
    auto run = [&](std::vector<std::string> args, std::string& err) {
        args.insert(args.begin(), "gloopolis");
        std::vector<const char*> argv;
        // These pointers borrow the strings' own storage, so they are collected after the
        // insertion, which may move the strings, and args must live until Main returns.
        for (const auto& a : args) argv.push_back(a.c_str());
        testing::internal::CaptureStderr();
        const int status = app::Main(static_cast<int>(argv.size()), argv.data());
        err = testing::internal::GetCapturedStderr();
        Persistent::Reset();
        return status;
    };
    std::string err;
    ASSERT_EQ(run({"--headless", "--quiet", "--data-dir", data, "--seed", "5", "--mode", "deathmatch", "--scene",
                   kFixture, "--autopilot", "--offers", "accept", "--ads", "cancel", "--until", "battle-end",
                   "--summary", summary},
                  err),
              0)
        << err;
    const nlohmann::json s = Summary();
    EXPECT_EQ(s["mode"], "deathmatch");
    EXPECT_EQ(s["seed"], 5);
    EXPECT_EQ(s["slimes"].size(), 4u);
    for (const auto& o : s["offers"]) EXPECT_EQ(o["button"], "ok") << "with cancelled ads the confirm stays enabled";

    // The rows cover an unknown mode, offer answer and ad mode, an end condition refused together
    // with a mode, a battle end without a mode, and an unknown city. Only the last gets past
    // argument values to the scene name.
    const std::vector<std::vector<std::string>> bad = {
        {"--headless", "--mode", "arena", "--summary", summary},
        {"--headless", "--mode", "classic", "--offers", "maybe"},
        {"--headless", "--mode", "classic", "--ads", "sometimes"},
        {"--headless", "--mode", "classic", "--until", "frames:10"},
        {"--headless", "--until", "battle-end"},
        {"--headless", "--quiet", "--data-dir", data, "--mode", "classic", "--scene", "Atlantis"},
    };
    for (const auto& args : bad) {
        // The label reads the third argument, so every row needs at least three. The shortest row
        // has exactly three.
        SCOPED_TRACE(args[2] + " " + args.back());
        EXPECT_EQ(run(args, err), 2);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
}

// Each mode, start to end on the small city: exit 0 and a summary whose keys, reasons and board
// agree with the mode's rules.
struct ModeRun {
    const char* mode;
    const char* offers;
    const char* ads;
};

// The test framework finds this overload through the namespace of the type and prints readable
// words for a failing parameter instead of its raw bytes.
void PrintTo(const ModeRun& c, std::ostream* os) { *os << c.mode << " " << c.offers << " " << c.ads; }

// This joins the folder and option helpers of RunnerTest with GetParam, so the parameterized tests
// use the same setup and teardown.
class RunnerMode : public RunnerTest, public testing::WithParamInterface<ModeRun> {};

TEST_P(RunnerMode, TheSummaryAgreesWithTheModesRules) {
    const ModeRun& c = GetParam();
    ASSERT_EQ(harness::RunHeadlessBattle(Options(c.mode, c.offers, c.ads)), 0);
    const nlohmann::json s = Summary();
    const std::vector<std::string> keys = {"mode",   "scene",      "seed",   "won",        "reason",      "player",
                                           "slimes", "eatenShare", "frames", "simSeconds", "wallSeconds", "offers"};
    for (const auto& key : keys) EXPECT_TRUE(s.contains(key)) << key;
    const std::vector<std::string> slimeKeys = {"nickname", "place", "level", "points", "kills", "earnedCurrency"};
    for (const auto& key : slimeKeys) EXPECT_TRUE(s["player"].contains(key)) << key;
    EXPECT_EQ(s["mode"], c.mode);
    EXPECT_EQ(s["seed"], 17);
    EXPECT_GT(s["frames"].get<int>(), 0);
    EXPECT_GE(s["wallSeconds"].get<double>(), 0.0);
    const double share = s["eatenShare"];
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 1.0);

    const std::string mode = c.mode, reason = s["reason"];
    const bool won = s["won"];
    const auto& slimes = s["slimes"];
    const auto& player = s["player"];
    // The loop finds the player's row by nickname and counts the slimes still alive. The count is
    // needed later, where the deathmatch places are derived from it.
    int rows = 0, living = 0;
    for (const auto& slime : slimes) {
        for (const auto& key : slimeKeys) EXPECT_TRUE(slime.contains(key)) << key;
        EXPECT_TRUE(slime.contains("dead"));
        if (slime["nickname"] == player["nickname"]) {
            ++rows;
            EXPECT_EQ(slime["place"], player["place"]);
            EXPECT_EQ(slime["points"], player["points"]);
        }
        if (!slime["dead"].get<bool>()) ++living;
    }
    EXPECT_EQ(rows, 1) << "the player is on the board once";
    const int n = static_cast<int>(slimes.size());
    const int place = player["place"];
    if (mode == "classic") {
        ASSERT_EQ(n, 4);
        EXPECT_TRUE(reason == Loc::Text("TIMEISUP") || reason == Loc::Text("EATEN")) << reason;
        // Being eaten loses the round whatever the place. When time is up, only place 0 wins.
        EXPECT_EQ(won, reason == Loc::Text("TIMEISUP") && place == 0);
        for (int i = 0; i < n; ++i) EXPECT_EQ(slimes[static_cast<size_t>(i)]["place"], i) << "places 0..n-1 in order";
        for (int i = 1; i < n; ++i)
            EXPECT_GE(slimes[static_cast<size_t>(i - 1)]["points"].get<double>(),
                      slimes[static_cast<size_t>(i)]["points"].get<double>());
    } else if (mode == "deathmatch") {
        ASSERT_EQ(n, 4);
        EXPECT_TRUE(reason == "Time is over" || reason == "EATEN!" || reason == "WIN!!!") << reason;
        if (reason == "EATEN!") {
            EXPECT_FALSE(won);
        } else if (reason == "WIN!!!") {
            // This ending needs a single survivor, and the player has to be the winner.
            EXPECT_TRUE(won && living == 1);
        } else {
            // By the place rule checked below, a living slime holds place 0 only when it is the
            // last one alive, so running out of time with rivals left is not a win.
            EXPECT_EQ(won, place == 0);
        }
        // The living share the place above the first dead one; the dead follow, one place each.
        for (int i = 0; i < n; ++i) {
            const auto& slime = slimes[static_cast<size_t>(i)];
            // With three of four alive the places read 2, 2, 2, 3. With one alive they read 0, 1,
            // 2, 3.
            EXPECT_EQ(slime["place"].get<int>(), i < living ? living - 1 : i) << i;
            EXPECT_EQ(slime["dead"].get<bool>(), i >= living) << "the living first";
        }
    } else {
        ASSERT_EQ(n, 1);
        EXPECT_EQ(reason, Loc::Text("TIMEISUP"));
        EXPECT_EQ(won, share >= 1.0f);
        // A fresh profile has no food skill: the player's points are the city's eaten points.
        const int tiers[] = {100, 90, 50, 30, 20, 15, 10, 5, 0};
        // The place is the index of the first threshold the eaten percentage reaches. A share of
        // 0.42 is below 100, 90 and 50 but not below 30, so it gives 3. A share of 0 passes eight
        // thresholds and stops at 8. The added 0.001 keeps a share rounded just under a threshold
        // from dropping a tier.
        int tier = 0;
        while (tier < 8 && share * 100.0 + 1e-3 < tiers[tier]) ++tier;
        EXPECT_EQ(place, tier) << share;
    }
    const auto finish = Analytics("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["result"], won ? "win" : "lose");
    EXPECT_EQ(Analytics("level_start").size(), 1u);
    // The profile is still in memory because TearDown has not run yet. It began empty, so its
    // whole balance must be what this round paid.
    EXPECT_EQ(Persistent::PlayerData().currency, player["earnedCurrency"].get<int>());
}

// The last argument names each instance after its mode. Instance names must be unique, so a second
// row with the same mode would need a longer name.
INSTANTIATE_TEST_SUITE_P(Modes, RunnerMode,
                         testing::Values(ModeRun{"classic", "accept", "fill"}, ModeRun{"deathmatch", "refuse", "fill"},
                                         ModeRun{"eatall", "accept", "fail"}),
                         [](const testing::TestParamInfo<ModeRun>& info) { return std::string(info.param.mode); });

struct CityRun {
    const char* scene;
    const char* mode;
    const char* offers;
    const char* ads;
    // Expected number of rows on the board, with the player included: 1 in eatall, where no rivals
    // appear.
    size_t slimes;
};

void PrintTo(const CityRun& c, std::ostream* os) { *os << c.scene << " " << c.mode; }

class RunnerCity : public RunnerTest, public testing::WithParamInterface<CityRun> {};

// The generated cities, whole rounds with the autopilot: the round ends, the board is complete
// and in order, the player is paid what the profile received, and the finish is reported once.
TEST_P(RunnerCity, ARoundInTheCityRunsToItsEnd) {
    const CityRun& c = GetParam();
    auto o = Options(c.mode, c.offers, c.ads);
    // The bare city name replaces the fixture path, and the summary and the analytics must report
    // that same name.
    o.scene = c.scene;
    ASSERT_EQ(harness::RunHeadlessBattle(o), 0);
    const nlohmann::json s = Summary();
    EXPECT_EQ(s["scene"], c.scene);
    ASSERT_EQ(s["slimes"].size(), c.slimes);
    int previous = -1, players = 0;
    for (const auto& slime : s["slimes"]) {
        EXPECT_GE(slime["place"].get<int>(), previous);
        previous = slime["place"];
        if (slime["nickname"] == s["player"]["nickname"]) ++players;
    }
    // At least one row must carry the player's nickname. Unlike in the small city, a second row
    // with the same name is accepted.
    EXPECT_GE(players, 1);
    // The counters below equal 1 only because SetUp and the new folder gave the run an unused
    // profile.
    const PlayerData& profile = Persistent::PlayerData();
    EXPECT_EQ(profile.playLevelCount, 1);
    EXPECT_EQ(profile.currency, s["player"]["earnedCurrency"].get<int>());
    EXPECT_EQ(profile.gamesPlayed, 1);
    const auto finish = Analytics("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["level_name"], c.scene);
    EXPECT_EQ(finish[0]["params"]["result"], s["won"].get<bool>() ? "win" : "lose");
    for (const auto& answer : s["offers"]) {
        // The Village row accepts offers but has no ads, so none of its answers may be "ok". The
        // eatall row also accepts, and its cancelled ads still leave each answer as "ok".
        const bool ok = answer["button"] == "ok";
        // With ads filled an accepted offer presses the confirm button; without, it cannot.
        if (std::string(c.ads) == "nofill") EXPECT_FALSE(ok);
        else EXPECT_EQ(ok, std::string(c.offers) == "accept");
    }
}

INSTANTIATE_TEST_SUITE_P(Cities, RunnerCity,
                         testing::Values(CityRun{"NewYork", "classic", "accept", "fill", 8},
                                         CityRun{"Village", "deathmatch", "accept", "nofill", 8},
                                         CityRun{"NewYork", "eatall", "accept", "cancel", 1}),
                         [](const testing::TestParamInfo<CityRun>& info) {
                             // NewYork is listed twice, so the mode is added to keep the names
                             // apart: NewYork_classic and NewYork_eatall.
                             return std::string(info.param.scene) + "_" + info.param.mode;
                         });

}  // namespace
