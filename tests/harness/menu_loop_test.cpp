// The whole game headless: ten menu -> battle -> menu loops with the autopilot, on the real
// scenes. The profile's counters, currency and city alternate and add up, and nothing is left
// behind by a scene load.
#include <gtest/gtest.h>

#include <fstream>

#include "harness/menu/MenuRunner.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(MenuLoop, TenBattlesFromTheMenuAddUpAndLeakNothing) {
    testsupport::TempDir dir;
    harness::SessionOptions o;
    o.headless = true;
    o.quiet = true;
    o.dataDir = dir.path().string();
    o.seed = 11;
    o.seedGiven = true;
    o.autopilot = true;
    o.until = harness::StopCondition{harness::StopCondition::Kind::Battles, 10, "battles:10"};
    o.scene = "MainMenu";
    const harness::menu::MenuLoopResult r = harness::menu::RunMenuLoop(o);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.battles.size(), 10u);

    int currency = 0;
    for (size_t i = 0; i < r.battles.size(); ++i) {
        SCOPED_TRACE("battle " + std::to_string(i + 1));
        const auto& b = r.battles[i];
        const auto& p = b["profile"];
        // A fresh profile last "played" city 2, so the first battle is in city 1.
        const int city = i % 2 == 0 ? 1 : 2;
        EXPECT_EQ(b["scene"], city == 1 ? "NewYork" : "Village");
        EXPECT_EQ(p["lastLoadedLevel"], city);
        EXPECT_EQ(p["playLevelCount"], static_cast<int>(i + 1));
        EXPECT_EQ(p["gamesPlayed"], static_cast<int>(i + 1));
        currency += b["player"]["earnedCurrency"].get<int>();
        EXPECT_EQ(p["currency"], currency) << "each battle's reward is added, nothing else";
        EXPECT_EQ(b["mode"], "classic");
        ASSERT_FALSE(b["menu"].empty());
        EXPECT_EQ(b["menu"].back()["button"], "play") << "the menu autopilot started it";
    }
    EXPECT_EQ(r.battles[0]["menu"][0]["window"], "consent") << "the first start asks for consent";
    EXPECT_TRUE(r.battles[9]["profile"]["hasUserConsent"].get<bool>());

    // 1 + 2 x 10 loads: the menu, then battle and menu in turn.
    ASSERT_EQ(r.loads.size(), 21u);
    for (size_t i = 0; i < r.loads.size(); ++i) EXPECT_GT(r.loads[i].liveReady, 0u) << "load " << i << " never got ready";
    // From the second menu on (the process-wide curtain and services exist), every menu and
    // every battle in the same city holds the same number of objects.
    for (size_t i = 4; i < r.loads.size(); i += 2) {
        EXPECT_EQ(r.loads[i].scene, "MainMenu");
        EXPECT_EQ(r.loads[i].liveAtLoad, r.loads[2].liveAtLoad) << "menu load " << i;
        EXPECT_EQ(r.loads[i].liveReady, r.loads[2].liveReady) << "menu load " << i;
    }
    // A battle's objects at its start vary with what the round has done by then; right after
    // the load they are the scene's and the process-wide ones only.
    for (size_t i = 5; i < r.loads.size(); i += 2)
        EXPECT_EQ(r.loads[i].liveAtLoad, r.loads[i - 4].liveAtLoad) << "battle load " << i;
}

TEST(MenuLoop, CommandLineWritesEveryBattlesSummary) {
    testsupport::TempDir dir;
    const auto summary = dir.path() / "loop.json";
    auto r = testsupport::RunProgram("gloopolis", {"--headless", "--quiet", "--data-dir", dir.path().string(), "--seed",
                                                   "3", "--scene", "MainMenu", "--autopilot", "--until", "battles:2",
                                                   "--summary", summary.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(summary);
    const auto j = nlohmann::json::parse(in);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["scene"], "NewYork");
    EXPECT_EQ(j[1]["scene"], "Village");
    EXPECT_TRUE(j[1].contains("slimes"));

    auto bad = testsupport::RunProgram("gloopolis", {"--headless", "--data-dir", dir.path().string(), "--until", "battles:0"});
    EXPECT_EQ(bad.status, 2);
    auto noPilot = testsupport::RunProgram("gloopolis", {"--headless", "--data-dir", dir.path().string(), "--until", "battles:1"});
    EXPECT_EQ(noPilot.status, 2);
    EXPECT_NE(noPilot.err.find("--autopilot"), std::string::npos) << noPilot.err;
}

}  // namespace
