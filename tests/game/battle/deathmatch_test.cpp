// Deathmatch rounds: the last survivor wins, the player eaten loses at once (also when the last
// bot eats it: one end only), the time runs out with the living sharing a place.
#include <gtest/gtest.h>

#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using Zelvo::Avatar::Slime;

// Each test loads a deathmatch battle, plays it to one of its ends and checks the place, pay,
// profile counters and analytics that follow. Start must come after changes to the plan, since the
// scene is built from it, and it leaves the round past its countdown. Eat forces a single meal, so
// the order of deaths is chosen by the test, while timeSpeed shortens rounds that end by the
// clock. Offers at half time and at the end are answered through Press, with an ad queued first
// when the offer is accepted.
class DeathmatchTest : public BattleTest {
protected:
    DeathMatchRound* round = nullptr;

    void Start() {
        LoadBattle(GameSettings::GameMode::Deathmatch);
        round = dynamic_cast<DeathMatchRound*>(Round());
        ASSERT_NE(round, nullptr);
        StartPlaying();
    }

    void Eat(Slime& eater, Slime& prey) {
        // An eater that is not above its prey is raised to two levels over it: a level 1 eater
        // facing level 3 prey becomes 5. An eater already higher keeps its level.
        if (eater.Level <= prey.Level) eater.SetLevel(prey.Level + 2);
        prey.transform().SetPosition(eater.position());
        prey.SlimeAsFood->SetEater(eater);
        // A failed ASSERT leaves only this helper, so the test itself goes on to its own checks.
        ASSERT_TRUE(RunUntil([&] { return prey.IsDead(); }, 5)) << prey.Nickname << " was not eaten";
    }
};

TEST_F(DeathmatchTest, TheLastSurvivorWins) {
    Start();
    EXPECT_EQ(round->gameObject().name, "DeathMatchRound");
    EXPECT_FALSE(Keeper()->rebirth);
    for (Slime* bot : Keeper()->Enemys()) {
        Eat(*Player(), *bot);
        // The round may end only with the last bot; ending on an earlier bite would fail here.
        if (bot != Keeper()->Enemys().back()) {
            EXPECT_FALSE(round->IsEnded());
        }
    }
    ASSERT_TRUE(round->IsEnded());
    EXPECT_TRUE(round->Won());
    EXPECT_EQ(round->Reason(), "WIN!!!");
    EXPECT_EQ(Player()->Place, 0);
    EXPECT_EQ(Player()->kills, 3);
    EXPECT_EQ(Player()->EarnedCurrency, 500);
    EXPECT_EQ(Profile().eatEnemyAtOnce, 3) << "the winning bite counts as a kill of this round";
    EXPECT_EQ(Profile().passedLevel, 1);
    EXPECT_TRUE(BattleResult::succeedInGame);
    // The predicate is never true, so this simply lets 6 s pass, longer than the 4 s after which
    // an eaten bot comes back where rebirth is on.
    RunUntil([] { return false; }, 6);
    for (Slime* bot : Keeper()->Enemys()) EXPECT_TRUE(bot->IsDead()) << "never resurrected";
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["result"], "win");
    EXPECT_EQ(finish[0]["params"]["continue"], 0);
}

TEST_F(DeathmatchTest, EatenWhileThreeBotsLiveIsALossInFourthPlace) {
    Start();
    Eat(*Keeper()->Enemys()[0], *Player());
    ASSERT_TRUE(round->IsEnded());
    EXPECT_FALSE(round->Won());
    EXPECT_EQ(round->Reason(), "EATEN!");
    // With three bots alive the player is fourth, index 3, and is paid 350. The bots share index
    // 2, the number of living minus one.
    EXPECT_EQ(Player()->Place, 3);
    for (Slime* bot : Keeper()->Enemys()) EXPECT_EQ(bot->Place, 2) << "the living share a place";
    EXPECT_EQ(Player()->EarnedCurrency, 350);
    EXPECT_EQ(Profile().passedLevel, 0);
    EXPECT_FALSE(BattleResult::succeedInGame);
    EXPECT_EQ(Events("level_finish").size(), 1u);
    // The half-time check is still subscribed, but an ended round never offers it.
    RunUntil([] { return false; }, 70);
    EXPECT_FALSE(Open(UI()->halfTimeWnd));
    EXPECT_FALSE(Open(UI()->extraTimeWnd));
}

TEST_F(DeathmatchTest, EatenByTheLastBotIsOneEndAndALoss) {
    // Set before Start, because the number of bots is fixed when the scene loads.
    plan.enemyCount = 2;
    Start();
    // The first meal leaves one bot and the player. The second then makes the player's death and a
    // single survivor happen together, two conditions that could each end the round.
    Eat(*Player(), *Keeper()->Enemys()[0]);
    ASSERT_FALSE(round->IsEnded());
    Eat(*Keeper()->Enemys()[1], *Player());
    ASSERT_TRUE(round->IsEnded());
    EXPECT_FALSE(round->Won());
    EXPECT_EQ(round->Reason(), "EATEN!");
    // The board reports its single survivor every frame from now on; nothing ends again.
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Events("level_finish").size(), 1u);
    EXPECT_EQ(Profile().playLevelCount, 1);
    EXPECT_EQ(Player()->Place, 1);
}

TEST_F(DeathmatchTest, TimeUpWithTheLivingTiedIsALossForAll) {
    Start();
    round->timeSpeed = 8;
    // Feeding a slime makes the board sort again. Without such a change the places would stay as
    // given at creation, where the player holds 0 and would win.
    Keeper()->Enemys()[0]->Feed(1, FoodType::none);  // the board changes: the living share place 3
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->halfTimeWnd); }, 30));
    // At speed 8 each update moves the counter by eight times the frame time, so half time is met
    // within a small margin, not exactly at 60.
    EXPECT_NEAR(round->timeCounter->CurTime(), 60, 0.3) << "half time at the first update from 60 s on";
    Press(UI()->halfTimeWnd, false);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    EXPECT_FLOAT_EQ(round->timeCounter->CurTime(), 120) << "the counter stops at its total";
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    EXPECT_EQ(round->Reason(), "Time is over");
    auto* deadpool = dynamic_cast<Deadpool*>(round->Board());
    // Bots may eat each other while the clock runs, so the expected place comes from the survivors
    // counted at the end: four alive means place 3 and no win, one alive means place 0 and a win.
    const int living = static_cast<int>(deadpool->alive.size());
    ASSERT_FALSE(Player()->IsDead());
    for (Slime* s : deadpool->alive) EXPECT_EQ(s->Place, living - 1) << s->Nickname;
    EXPECT_EQ(Player()->EarnedCurrency, round->currencyPerPlace[static_cast<size_t>(living - 1)]);
    EXPECT_EQ(round->Won(), living == 1);
    // The player is alive at the end, which counts as passed even when the round is lost.
    EXPECT_EQ(Profile().passedLevel, 1);
    EXPECT_EQ(Events("level_finish")[0]["params"]["progress"], 100);
}

TEST_F(DeathmatchTest, TheExtensionComesOnceAndItsEndIsTheEndByTime) {
    Start();
    round->timeSpeed = 8;
    for (Slime* bot : Keeper()->Enemys()) bot->EndGame();  // nobody is eaten meanwhile
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->halfTimeWnd); }, 30));
    // The ad result must be queued before the button is pressed, since accepting the offer shows
    // the ad at once.
    sdk->QueueShow(engine::ScriptedAdSdk::Watched(0.5));
    const int level = Player()->Level;
    Press(UI()->halfTimeWnd, true);
    // A time scale of 1 tells that the pause for the window and the ad is over and the reward can
    // be checked.
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5));
    EXPECT_EQ(Player()->Level, level + 1) << "the half-time level";
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    sdk->QueueShow(engine::ScriptedAdSdk::Watched(0.5));
    Press(UI()->extraTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5));
    // The accepted extension adds 60 s to the total of 120.
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 180);
    EXPECT_FALSE(round->IsEnded());
    bool offered = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The windows are sampled on every step of the wait, so an offer that opened and
            // closed before the end would still be noticed.
            offered = offered || Open(UI()->extraTimeWnd) || Open(UI()->halfTimeWnd);
            return round->IsEnded();
        },
        30));
    EXPECT_FALSE(offered) << "no second offer";
    EXPECT_EQ(round->Reason(), "Time is over");
    EXPECT_FLOAT_EQ(round->timeCounter->CurTime(), 180);
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["time"], 180);
    EXPECT_EQ(finish[0]["params"]["progress"], 100);
    // One event for each accepted offer: half time and extra time.
    EXPECT_EQ(Events("video_ads_watch").size(), 2u);
}

TEST_F(DeathmatchTest, NothingEatenByTheEndCountsAsAWin) {
    // No buildings and no deciding bots mean nobody eats, so the board has no reason to sort again
    // and the player keeps place 0.
    plan.buildings.clear();
    Start();
    round->timeSpeed = 8;
    // Nobody moves: the bots stop deciding.
    for (Slime* bot : Keeper()->Enemys()) bot->EndGame();
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->halfTimeWnd); }, 30));
    Press(UI()->halfTimeWnd, false);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    EXPECT_EQ(Player()->Place, 0) << "the places given at creation";
    EXPECT_TRUE(round->Won());
}

// The last kill and the half-time offer in the same frame: the win waits for the offer's answer,
// and the game-over screen has no offer left open behind it (nor a paused clock).
TEST_F(DeathmatchTest, AWinInTheFrameOfAnOpenOfferEndsOnceTheOfferIsAnswered) {
    plan.enemyCount = 2;
    Start();
    Eat(*Player(), *Keeper()->Enemys()[0]);
    Slime* last = Keeper()->Enemys()[1];
    // The offer opens just before the swallow kills the last bot.
    last->SlimeAsFood->Eaten.Add([this](Food&) { round->CheckHalftimeAds(static_cast<float>(round->AdsTime())); });
    Eat(*Player(), *last);
    ASSERT_TRUE(Open(UI()->halfTimeWnd));
    EXPECT_FALSE(round->IsEnded()) << "ended behind an open offer";
    EXPECT_TRUE(round->WinPending());
    Press(UI()->halfTimeWnd, false);
    ASSERT_TRUE(RunUntil([&] { return round->IsEnded(); }, 2));
    EXPECT_TRUE(round->Won());
    EXPECT_EQ(round->Reason(), "WIN!!!");
    EXPECT_TRUE(RunUntil([&] { return !Open(UI()->halfTimeWnd); }, 2)) << "the answered offer closes";
    EXPECT_FALSE(round->OfferOpen());
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

// Offers that come after the last kill in its frame never open: the half-time one is skipped, and
// a win pending when the time runs out is a win.
TEST_F(DeathmatchTest, AfterTheLastKillNoOfferOpens) {
    plan.enemyCount = 1;
    Start();
    Slime* last = Keeper()->Enemys()[0];
    last->Died.Add([this](Slime&) {
        round->CheckHalftimeAds(static_cast<float>(round->AdsTime()));
        round->OnDefaultTimeIsUp();
    });
    Eat(*Player(), *last);
    EXPECT_FALSE(Open(UI()->halfTimeWnd));
    ASSERT_TRUE(round->IsEnded());
    EXPECT_TRUE(round->Won());
    EXPECT_EQ(round->Reason(), "WIN!!!");
    EXPECT_FALSE(Open(UI()->extraTimeWnd));
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

}  // namespace
