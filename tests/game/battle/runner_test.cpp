// The headless battle runner, in process, on the small city fixture: a whole round from the
// countdown to its end with the offers answered through the pointer, the summary, and the
// profile and analytics left in the data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/battle/BattleRunner.h"
#include "engine/ads/AdSdk.h"
#include "engine/device/Application.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"
#include "tests/support/Fixtures.h"

namespace {

// Runs whole battles through the headless runner in the test's own process and reads back what
// they leave in a temporary folder: a summary, the analytics log and the stored profile. Options
// builds a complete, valid set of options, which a test may change before RunHeadlessBattle;
// Summary and Analytics make sense only after a run has ended. The runs share static state, such
// as the profile and the ad SDK, so it is cleared between tests.
const std::string kFixture = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/../tests/game/battle/fixtures/SmallCity.json";

class RunnerTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Drops the profile held in memory, so that the run starts from the empty folder of this test
    // and not from what an earlier one played.
    void SetUp() override { Persistent::Reset(); }
    void TearDown() override {
        Persistent::Reset();
        engine::Ads::SetSdk(nullptr);
        engine::Application::SetInternetReachabilityOverride(std::nullopt);
    }

    // The seed and the step of 1/30 s are fixed, and dataDir and summary lie in the same temporary
    // folder. Runs within one test share that folder, so a second run finds the first one's
    // profile.
    app::BattleRunOptions Options(const std::string& mode, const std::string& offers, const std::string& ads) {
        app::BattleRunOptions o;
        o.dataDir = dir.path().string();
        o.seed = 17;
        o.seedGiven = true;
        o.mode = mode;
        o.scene = kFixture;
        o.autopilot = true;
        o.offers = offers;
        o.ads = ads;
        o.summary = (dir.path() / "summary.json").string();
        o.dt = 1.0 / 30.0;
        o.quiet = true;
        o.online = true;
        return o;
    }

    nlohmann::json Summary() const {
        std::ifstream in(dir.path() / "summary.json");
        return nlohmann::json::parse(in);
    }

    // The log holds one JSON object per line and grows with each run in the folder, so the result
    // may cover several battles.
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
    ASSERT_EQ(app::RunHeadlessBattle(Options("classic", "refuse", "nofill")), 0);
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
    // Starting at -1 lets place 0 pass, and equal places are allowed because tied slimes share
    // one.
    int previous = -1;
    for (const auto& slime : s["slimes"]) {
        EXPECT_TRUE(slime.contains("dead"));
        EXPECT_GE(slime["place"].get<int>(), previous) << "board order";
        previous = slime["place"];
    }
    EXPECT_GE(s["simSeconds"].get<double>(), 90.0);
    // Refused offers: half time, then time up (unless the player was eaten, which ends it).
    const auto& offers = s["offers"];
    ASSERT_FALSE(offers.empty());
    for (const auto& o : offers) EXPECT_EQ(o["button"], "refuse");
    EXPECT_EQ(Analytics("level_finish").size(), 1u);
}

TEST_F(RunnerTest, TheProfileLastsAcrossRunsInTheDataFolder) {
    ASSERT_EQ(app::RunHeadlessBattle(Options("eatall", "accept", "fill")), 0);
    const nlohmann::json first = Summary();
    EXPECT_EQ(first["mode"], "eatall");
    EXPECT_EQ(first["slimes"].size(), 1u);
    bool extended = false;
    for (const auto& o : first["offers"]) extended = extended || (o["window"] == "extraTime" && o["button"] == "ok");
    // A win can come before the time is up, so the extension is required only of a lost round: 120
    // seconds and 60 more make 180.
    if (!first["won"].get<bool>()) {
        EXPECT_TRUE(extended) << "accepting with ads filled watches the extension";
        EXPECT_GE(first["simSeconds"].get<double>(), 180.0);
    }
    // Without this the second run could go on with the profile in memory, and the test would not
    // show that it was read from the folder.
    Persistent::Reset();
    ASSERT_EQ(app::RunHeadlessBattle(Options("deathmatch", "refuse", "nofill")), 0);
    EXPECT_EQ(Summary()["mode"], "deathmatch");
    const auto starts = Analytics("level_start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["params"]["level_number"], 2) << "the second battle of the stored profile";
}

TEST_F(RunnerTest, BadOptionsAreRefused) {
    auto o = Options("arena", "refuse", "fill");
    // Exit code 2 stands for refused options; each block breaks one of them, the mode, the offers
    // answer or the scene, and leaves the others valid.
    EXPECT_EQ(app::RunHeadlessBattle(o), 2);
    o = Options("classic", "maybe", "fill");
    EXPECT_EQ(app::RunHeadlessBattle(o), 2);
    o = Options("classic", "refuse", "fill");
    o.scene = "Atlantis";
    EXPECT_EQ(app::RunHeadlessBattle(o), 2);
}

struct CityRun {
    const char* scene;
    const char* mode;
    const char* offers;
    const char* ads;
    size_t slimes;
};

void PrintTo(const CityRun& c, std::ostream* os) { *os << c.scene << " " << c.mode; }

class RunnerCity : public RunnerTest, public testing::WithParamInterface<CityRun> {};

// The generated cities, whole rounds with the autopilot: the round ends, the board is complete
// and in order, the player is paid what the profile received, and the finish is reported once.
TEST_P(RunnerCity, ARoundInTheCityRunsToItsEnd) {
    const CityRun& c = GetParam();
    auto o = Options(c.mode, c.offers, c.ads);
    o.scene = c.scene;
    ASSERT_EQ(app::RunHeadlessBattle(o), 0);
    const nlohmann::json s = Summary();
    EXPECT_EQ(s["scene"], c.scene);
    ASSERT_EQ(s["slimes"].size(), c.slimes);
    int previous = -1, players = 0;
    for (const auto& slime : s["slimes"]) {
        EXPECT_GE(slime["place"].get<int>(), previous);
        previous = slime["place"];
        // Matched by nickname alone, so the check below asks for at least one and would allow a
        // bot of the same name.
        if (slime["nickname"] == s["player"]["nickname"]) ++players;
    }
    EXPECT_GE(players, 1);
    const PlayerData& profile = Persistent::PlayerData();
    EXPECT_EQ(profile.playLevelCount, 1);
    // The profile began empty, so its whole balance must be this round's pay.
    EXPECT_EQ(profile.currency, s["player"]["earnedCurrency"].get<int>());
    EXPECT_EQ(profile.gamesPlayed, 1);
    const auto finish = Analytics("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["level_name"], c.scene);
    EXPECT_EQ(finish[0]["params"]["result"], s["won"].get<bool>() ? "win" : "lose");
    for (const auto& answer : s["offers"]) {
        // The button tells what was pressed, not whether the ad was watched: in the cancel run an
        // accepted offer still has to read ok.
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
                             // Gives names like NewYork_classic: gtest takes only letters, digits
                             // and underscores here, and each name must be unique.
                             return std::string(info.param.scene) + "_" + info.param.mode;
                         });

}  // namespace
