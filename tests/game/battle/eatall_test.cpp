// Eat-all rounds: the player alone eats a small city (a win) or runs out of time (a loss paid
// by the tier of the share eaten).
#include <gtest/gtest.h>

#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using Zelvo::Avatar::Slime;

// Plays eat-all rounds on a city of four equal houses, where the only slime is the player and the
// result depends on how much of the city is eaten. A test may change the profile or the plan
// first, then calls Start, which loads the battle and gets the round going; Houses and Eat work
// only after that, as they need the loaded food court and player. The tests end a round by eating
// all four houses or by letting the clock run out, with the offers at half time and time up
// answered on the way.
class EatAllTest : public BattleTest {
protected:
    EatAllRound* round = nullptr;

    // Runs the base SetUp first, so that the four houses are what remains in the plan when Start
    // loads it.
    void SetUp() override {
        BattleTest::SetUp();
        // Four equal houses: each a quarter of the city.
        plan.buildings = {{1.0f, Vector3(20, 0, 20)},
                          {1.0f, Vector3(-20, 0, 20)},
                          {1.0f, Vector3(20, 0, -20)},
                          {1.0f, Vector3(-20, 0, -20)}};
    }

    void Start() {
        LoadBattle(GameSettings::GameMode::EatAll);
        round = dynamic_cast<EatAllRound*>(Round());
        ASSERT_NE(round, nullptr);
        StartPlaying();
    }

    std::vector<FoodStuff*> Houses() const {
        std::vector<FoodStuff*> out;
        for (const auto& f : Entry()->foodCourt->foodsStuff()) out.push_back(f.get());
        return out;
    }

    // SetEater only starts the swallowing, so the helper runs frames until the house is switched
    // off, for at most 10 seconds.
    void Eat(FoodStuff& food) {
        food.SetEater(*Player());
        ASSERT_TRUE(RunUntil([&] { return !food.gameObject().activeSelf(); }, 10)) << "not eaten";
    }
};

TEST_F(EatAllTest, EatingTheWholeCityWins) {
    Profile().currencyMultiply = 4;
    Start();
    EXPECT_EQ(round->gameObject().name, "EatAllRound");
    EXPECT_EQ(Keeper()->All().size(), 1u);
    EXPECT_TRUE(Keeper()->Enemys().empty());
    EXPECT_EQ(round->Board()->slimes.size(), 1u);
    EXPECT_FALSE(Keeper()->rebirth);
    EXPECT_EQ(Player()->Place, 8) << "nothing eaten yet: the last tier";
    auto houses = Houses();
    ASSERT_EQ(houses.size(), 4u);
    for (FoodStuff* h : houses) Eat(*h);
    ASSERT_TRUE(round->IsEnded());
    EXPECT_TRUE(round->Won());
    EXPECT_EQ(round->Reason(), Loc::Text("EATALL_WIN"));
    // Guards the check above: if both keys gave the same text, it would also pass for a round lost
    // on time.
    EXPECT_NE(round->Reason(), Loc::Text("TIMEISUP"));
    EXPECT_EQ(Player()->Place, 0);
    EXPECT_EQ(Player()->EarnedCurrency, 600);
    EXPECT_TRUE(BattleResult::succeedInGame);
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["result"], "win");
    EXPECT_EQ(finish[0]["params"]["progress"], 1);
    EXPECT_EQ(finish[0]["params"]["continue"], 0);
    EXPECT_EQ(Profile().passedLevel, 1);
}

struct ShareCase {
    int eaten;  // houses of four
    int place;
    int currency;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.eaten << " of 4 houses"; }

class EatAllOutOfTime : public EatAllTest, public testing::WithParamInterface<ShareCase> {};

TEST_P(EatAllOutOfTime, IsALossPaidByTheTierOfTheShare) {
    const ShareCase& c = GetParam();
    Start();
    // At eight times the speed the 120 seconds of the round pass in 15, well inside the 30-second
    // limits of the waits below.
    round->timeSpeed = 8;
    auto houses = Houses();
    for (int i = 0; i < c.eaten; ++i) Eat(*houses[static_cast<size_t>(i)]);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->halfTimeWnd); }, 30));
    Press(UI()->halfTimeWnd, false);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    EXPECT_FALSE(round->Won());
    EXPECT_EQ(round->Reason(), Loc::Text("TIMEISUP"));
    EXPECT_EQ(Player()->Place, c.place);
    EXPECT_EQ(Player()->EarnedCurrency, c.currency);
    // Success needs place 0 or 1. The cases give places 2, 8 and 4, so here it is false each time.
    EXPECT_EQ(BattleResult::succeedInGame, c.place < 2);
    EXPECT_EQ(Profile().passedLevel, 1) << "an eat-all round always counts as passed";
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["result"], "lose");
    EXPECT_EQ(finish[0]["params"]["progress"], 0);
    EXPECT_EQ(finish[0]["params"]["time"], 120);
}

// Half the city: place 2 (base 400); nothing eaten: the last tier (base 100), never first; a
// quarter: place 4.
INSTANTIATE_TEST_SUITE_P(Shares, EatAllOutOfTime,
                         testing::Values(ShareCase{2, 2, 400}, ShareCase{0, 8, 100}, ShareCase{1, 4, 300}));

TEST_F(EatAllTest, TheExtensionComesOnce) {
    Start();
    round->timeSpeed = 8;
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->halfTimeWnd); }, 30));
    Press(UI()->halfTimeWnd, false);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    sdk->QueueShow(engine::ScriptedAdSdk::Watched(0.5));
    Press(UI()->extraTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5));
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 180);
    bool offered = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Keeps a past offer in mind: a window seen open in one frame stays counted even if it
            // has closed by the frame that ends the round.
            offered = offered || Open(UI()->extraTimeWnd);
            return round->IsEnded();
        },
        30));
    EXPECT_FALSE(offered);
    EXPECT_FALSE(round->Won());
}

}  // namespace
