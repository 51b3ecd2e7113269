// The soak's invariant checks catch what they are meant to: faults injected into a real battle
// on the small test city (a slime twice on the board, a place out of range, a slime far off the
// walkable mesh, points that are not a number), and profile counters that do not add up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "harness/battle/BattleRunner.h"
#include "engine/core/Core.h"
#include "game/avatar/Slime.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeSorting.h"
#include "game/profile/Persistent.h"
#include "tests/support/Fixtures.h"
#include "tools/soak/SoakChecks.h"

namespace {

// The soak test plays the same small city as the runner tests, again given as a file path.
const std::string kSmallCity =
    std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/../tests/game/battle/fixtures/SmallCity.json";

// Each test gets its own data folder and an empty profile. The process state is reset afterwards
// even if the battle fails to finish.
class SoakChecksTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    void SetUp() override { Persistent::Reset(); }
    void TearDown() override {
        harness::ResetProcessState();
    }
};

TEST_F(SoakChecksTest, FaultsInjectedIntoABattleAreReported) {
    // Two separate records are kept: one for a checker that watches the undisturbed battle, and
    // one for a checker that is shown only the damaged state. Mixing them would hide false alarms
    // behind the injected faults.
    soak::Violations clean, injected;
    soak::BattleChecker cleanChecker(clean, {});
    soak::BattleChecker faultChecker(injected, {});
    harness::BattleRunOptions o;
    o.dataDir = dir.path().string();
    o.seed = 3;
    o.seedGiven = true;
    o.mode = GameSettings::GameMode::Classic;
    o.scene = kSmallCity;
    o.autopilot = true;
    o.online = true;
    o.quiet = true;
    o.dt = 1.0 / 30.0;
    // The faults go in at eight seconds, so stopping at twelve leaves time for the clean checker
    // to notice anything that was not put back.
    o.stopAfterSeconds = 12;
    o.summary = (dir.path() / "summary.json").string();
    int injections = 0;
    o.onFrame = [&](engine::Engine& e, GameRound* round) {
        // The clean checker runs before the injection, so it does not see the faults of this
        // frame. On later frames it sees the restored state.
        cleanChecker.Frame(e, round);
        // The round may be null or not yet started, and the faults are injected once only.
        if (!round || !round->IsStarted() || injections > 0 || e.time.unscaledTime < 8) return;
        // Everything is put back right after the check, so the battle itself goes on unharmed.
        SlimeSorting* board = round->Board();
        // The pointer is taken before the board grows. After the push below, back() would return
        // the repeated front slime instead.
        Zelvo::Avatar::Slime* bot = board->slimes.back();
        const int place = bot->Place;
        const float points = bot->EatenPoint;
        const engine::Vector3 at = bot->transform().position();
        board->slimes.push_back(board->slimes.front());
        bot->Place = 42;
        // Comparisons with NaN are false, so a plain range test such as "less than zero" would let
        // this value through.
        bot->EatenPoint = std::numeric_limits<float>::quiet_NaN();
        bot->transform().SetPosition(at + engine::Vector3(500, 0, 500));
        for (int i = 0; i < 15; ++i) faultChecker.Frame(e, round);  // reaches a frame of the heavy checks
        // The repeated slime was added last, so removing the last entry restores the original
        // board.
        board->slimes.pop_back();
        bot->Place = place;
        bot->EatenPoint = points;
        bot->transform().SetPosition(at);
        ++injections;
    };
    ASSERT_EQ(harness::RunHeadlessBattle(o), 0);
    cleanChecker.Finish(true);
    // This shows that the injection was reached. Had the round not started in time, the clean
    // result alone would prove nothing.
    EXPECT_EQ(injections, 1);
    EXPECT_EQ(clean.Total(), 0u) << testing::PrintToString(clean.messages);
    for (const char* kind : {"board", "place", "nan", "off-mesh"})
        EXPECT_GT(injected.counts[kind], 0u) << kind << ": " << testing::PrintToString(injected.messages);
}

TEST(SoakProfileCountersTest, CountersMustAddUpForTheRound) {
    // The starting counters are not zero, so a check that looked at totals instead of the change
    // over the round would be caught.
    PlayerData before;
    before.gamesPlayed = 4;
    before.playLevelCount = 3;
    before.passedLevel = 2;
    before.firstPlace = 1;
    before.firstSecondThirdPlace = 2;
    before.currency = 1000;
    // The arguments are the new totals, not the increases. Fields not named here keep their
    // starting values.
    auto after = [&](int games, int levels, int passed, int first, int top3, int currency) {
        PlayerData p = before;
        p.gamesPlayed = games;
        p.playLevelCount = levels;
        p.passedLevel = passed;
        p.firstPlace = first;
        p.firstSecondThirdPlace = top3;
        p.currency = currency;
        return p;
    };
    // The won round has place 0 and pays 500, taking currency from 1000 to 1500. The other has
    // place 2 and pays 300, giving 1300. It still counts among the first three, but dying keeps
    // the passed levels at 2.
    const soak::RoundOutcome won{true, 0, false, 500}, thirdAfterDying{true, 2, true, 300}, stopped{};
    struct Case {
        const char* name;
        soak::RoundOutcome outcome;
        PlayerData after;
        // True when the counters must raise no violation. A stopped round may leave the games
        // played at 4 or raise them to 5, but may not pay: 1200 is refused.
        bool ok;
    } cases[] = {
        {"a won round", won, after(5, 4, 3, 2, 3, 1500), true},
        {"the first place not counted", won, after(5, 4, 3, 1, 3, 1500), false},
        {"currency not paid", won, after(5, 4, 3, 2, 3, 1000), false},
        {"third after dying", thirdAfterDying, after(5, 4, 2, 1, 3, 1300), true},
        {"passed although dead", thirdAfterDying, after(5, 4, 3, 1, 3, 1300), false},
        {"a round counted twice", won, after(6, 5, 4, 3, 4, 2000), false},
        {"stopped after the start", stopped, after(5, 3, 2, 1, 2, 1000), true},
        {"stopped, nothing yet", stopped, after(4, 3, 2, 1, 2, 1000), true},
        {"stopped but paid", stopped, after(5, 3, 2, 1, 2, 1200), false},
    };
    for (const Case& c : cases) {
        soak::Violations v;
        soak::CheckProfileCounters(before, c.after, c.outcome, v, c.name);
        // The comparison works both ways: a good row must stay silent and a bad row must report
        // something. Each row has its own record, so one report cannot count for another.
        EXPECT_EQ(v.Total() == 0, c.ok) << c.name << ": " << testing::PrintToString(v.messages);
    }
}

}  // namespace
