// The four jobs and the finder, each started on a bot in a small battle and driven by hand.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Core.h"
#include "engine/render/Renderer.h"
#include "game/ai/CuriosityForPlayer.h"
#include "game/ai/FoodHunting.h"
#include "game/ai/Job.h"
#include "game/ai/RunAway.h"
#include "game/ai/Sensor.h"
#include "game/ai/SlimeHunting.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::Slime;
using namespace Zelvo::Avatar::AI;

namespace {

// Runs one job at a time against a real battle and sensor, and checks its target, heading, speed,
// timers and the job it hands over to. Start gives the job a callback that only stores the next
// job in successor, so a chain stops after one hand-over and HandedTo can look at its type. No
// controller is involved: tests call Update, Consider and SendEvent themselves and set timers to
// skip waiting. MakeBot has to come before Start, which dereferences both the bot and its sensor.
class Jobs : public testsupport::EngineTest {
protected:
    aitest::Battle battle;
    Slime* player = nullptr;
    Slime* bot = nullptr;
    std::shared_ptr<AIBehavior> behaviour = aitest::Behaviour(0, 1, 0);  // always Hunger
    std::unique_ptr<Sensor> sensor;
    // Holds only the latest job; starting another destroys it, and references returned by earlier
    // calls of Start end with it.
    std::unique_ptr<Job> job;
    // Stored but never started. Null means that the job under test has not handed over since its
    // Start.
    std::unique_ptr<Job> successor;
    // Counts over the whole test; Start does not reset it.
    int handovers = 0;

    void SetUp() override {
        engine::Random::InitState(21);
        player = battle.Player(1, Vector3(0, 0, -300));
        Frames(1);  // a frame time for the jobs' updates
    }

    Slime* MakeBot(int level, const Vector3& at = Vector3(2, 0, 2)) {
        // A further call points bot and sensor at the new slime, while the earlier one stays in
        // the battle.
        bot = battle.Bot("Bot", level, at);
        sensor = std::make_unique<Sensor>(*bot, battle.members);
        return bot;
    }

    template <class T>
    T& Start(std::unique_ptr<T> j) {
        T& ref = *j;
        job = std::move(j);
        // Cleared before Init, because a job may hand over inside Init, as food hunting does with
        // nothing to eat; clearing afterwards would lose that successor.
        successor.reset();
        job->Init(battle.members, *battle.field, *bot, *sensor, *behaviour, [this](std::unique_ptr<Job> next) {
            successor = std::move(next);
            ++handovers;
        });
        return ref;
    }

    template <class T>
    bool HandedTo() const {
        return successor && dynamic_cast<T*>(successor.get()) != nullptr;
    }

    void Fill(std::initializer_list<FoodStuff*> foods) { battle.field->FillChunks(std::vector<FoodStuff*>(foods)); }
};

// ---------------------------------------------------------------- food hunting

TEST_F(Jobs, FoodChoiceIsByDistanceUpToLevelTwoAndBySizeAbove) {
    const Vector3 at(2, 0, 2);
    FoodStuff* near = aitest::Food("Near", 1, Vector3(5, 0, 2));      // 3 away
    FoodStuff* farBig = aitest::Food("FarBig", 4, Vector3(2, 0, 7));  // 5 away, eaten size 3.9996
    FoodStuff* small = aitest::Food("Small", 2, Vector3(-1, 0, 2));   // 3 away, eaten size 1.9998
    FoodStuff* twin = aitest::Food("Twin", 2, Vector3(2, 0, 5));      // 3 away, same size as Small
    Slime* other = battle.Other("Other", 1, Vector3(0, 0, 100));
    struct Case {
        const char* what;
        std::vector<Food*> foods;
        int level;
        Food* expected;
    };
    // At level 2 Near wins at distance 3 against FarBig at 5; at level 3 the size 3.9996 wins
    // instead. Near and Small are equally far, so size decides for Small. Small and Twin tie in
    // both, and the earlier in the list stays. The foods need not be in the field, since
    // ChooseFood works on the list it is given.
    const Case cases[] = {
        {"level 2 takes the nearest", {farBig, near}, 2, near},
        {"level 3 takes the biggest", {near, farBig}, 3, farBig},
        {"equal distance: the larger", {near, small}, 2, small},
        {"equal distance and size: the earlier", {small, twin}, 2, small},
        {"equal size by size: the earlier", {twin, small}, 3, twin},
        {"empty list", {}, 2, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(FoodHunting::ChooseFood(c.foods, c.level, at), c.expected) << c.what;

    // Foods being eaten cannot win, except the first one when nothing beats it.
    near->eater = other;
    EXPECT_EQ(FoodHunting::ChooseFood({farBig, near}, 2, at), farBig);
    // Near is being eaten but stands first, and FarBig, being farther away, does not beat it at
    // level 2. At level 3 the next check lets FarBig win by size.
    EXPECT_EQ(FoodHunting::ChooseFood({near, farBig}, 2, at), near);
    EXPECT_EQ(FoodHunting::ChooseFood({near, farBig}, 3, at), farBig);
    farBig->eater = other;
    // FarBig is larger, but it is now being eaten and is not the first, so it cannot replace
    // Small.
    EXPECT_EQ(FoodHunting::ChooseFood({small, farBig}, 3, at), small);
}

TEST_F(Jobs, FoodIsSoughtInTheOwnChunkThenTheNeighboursThenAnywhere) {
    MakeBot(2);  // at (2, 2): chunk (2, 2) of the 4 x 4 field; eats up to size 2
    FoodStuff* tooBig = aitest::Food("TooBig", 3, Vector3(4, 0, 4));       // own chunk, not edible
    FoodStuff* neighbour = aitest::Food("Next", 1, Vector3(14, 0, 4));     // chunk (3, 2)
    FoodStuff* faraway = aitest::Food("Corner", 1, Vector3(-18, 0, -18));  // chunk (0, 0), not adjacent
    Fill({tooBig, neighbour, faraway});

    FoodHunting& first = Start(std::make_unique<FoodHunting>());
    // The bot's own chunk offers only food of size 3, too big for level 2, so the search goes on
    // to the adjacent chunks.
    EXPECT_EQ(first.targetFood.get(), neighbour);
    EXPECT_FALSE(successor);

    neighbour->Die();  // consumed: leaves its chunk
    FoodHunting& second = Start(std::make_unique<FoodHunting>());
    EXPECT_EQ(second.targetFood.get(), faraway);

    faraway->eater = player;  // anywhere-food that is being eaten is not taken
    Start(std::make_unique<FoodHunting>());
    // The hand-over comes from Init alone; no update has run. A lone food that is being eaten is
    // refused here, although ChooseFood would return it as the first of its list.
    EXPECT_TRUE(HandedTo<JobFinder>());
    faraway->Die();
    Start(std::make_unique<FoodHunting>());
    EXPECT_TRUE(HandedTo<JobFinder>()) << "nothing edible: back to the finder";
}

TEST_F(Jobs, AFoodHunterHeadsForItsTargetSlowsNearItAndGivesUpWhenTheTargetIsEaten) {
    MakeBot(2);
    // The food lies 3 above the bot's height, which shows that the heading ignores the difference
    // in height.
    FoodStuff* food = aitest::Food("Food", 1, Vector3(8, 3, 2));
    Fill({food});
    FoodHunting& hunt = Start(std::make_unique<FoodHunting>());
    ASSERT_EQ(hunt.targetFood.get(), food);
    hunt.Update();
    EXPECT_TRUE(Vector3::Approximately(hunt.Direction(), Vector3(1, 0, 0), 1e-5f)) << "flat heading";
    EXPECT_NEAR(hunt.NormalizeSpeed(), 1.0f / 60, 1e-5f);
    // The first update renews the heading and sets the timer for the next renewal to 1.5 seconds.
    EXPECT_NEAR(hunt.timer, 1.5f, 1e-6f);
    for (int i = 0; i < 200; ++i) hunt.Update();
    EXPECT_FLOAT_EQ(hunt.NormalizeSpeed(), 1.0f) << "clamped";

    // Within the bot's radius (1) at the last renewal: it slows down.
    food->transform().SetPosition(Vector3(2.5f, 0, 2));
    // An expired timer forces a renewal that measures the new distance: 0.5, which is inside the
    // radius of 1. Each of the two updates then takes 1/60 off the full speed.
    hunt.timer = 0;
    hunt.Update();
    hunt.Update();
    EXPECT_NEAR(hunt.NormalizeSpeed(), 1.0f - 2.0f / 60, 1e-5f);

    food->gameObject().SetActive(false);  // eaten by someone else
    hunt.Update();
    EXPECT_TRUE(HandedTo<JobFinder>());
    // The job also lets go of its target when it gives up.
    EXPECT_FALSE(hunt.targetFood);
}

// ---------------------------------------------------------------- slime hunting

TEST_F(Jobs, AChaseEndsWhenTheTargetGrowsToTheBotsLevelDiesOrTheTimeIsUp) {
    MakeBot(3);
    bot->Move->NormalizeSpeed = 0.4f;
    Slime* prey = battle.Other("Prey", 2, Vector3(2, 0, 12));
    battle.Other("Equal", 3, Vector3(9, 0, 9));
    battle.Other("Bigger", 4, Vector3(9, 0, 9));
    // The player starts at level 1 and would be a second possible prey for the level 3 bot. Equal
    // and Bigger are there to be passed over.
    player->SetLevel(3);  // nothing smaller but the prey

    SlimeHunting& chase = Start(std::make_unique<SlimeHunting>());
    EXPECT_EQ(chase.enemy, prey) << "the only smaller slime";
    EXPECT_FLOAT_EQ(chase.NormalizeSpeed(), 0.4f) << "starts at the bot's speed";
    // The pursuit time is random, so only its bounds can be checked here; the timed chase below
    // reads the actual value.
    EXPECT_GE(chase.pursuitTime, 5.0f);
    EXPECT_LE(chase.pursuitTime, 13.0f);
    chase.Update();
    EXPECT_TRUE(Vector3::Approximately(chase.Direction(), Vector3(0, 0, 1), 1e-5f));
    EXPECT_NEAR(chase.NormalizeSpeed(), 0.4f + 1.0f / 60, 1e-5f);
    EXPECT_FALSE(successor);

    prey->SetLevel(3);
    chase.Update();
    EXPECT_TRUE(HandedTo<JobFinder>()) << "no longer smaller";

    prey->SetLevel(2);
    SlimeHunting& again = Start(std::make_unique<SlimeHunting>());
    prey->Die();
    again.Update();
    EXPECT_TRUE(HandedTo<JobFinder>()) << "dead";

    prey->Resurrect();
    SlimeHunting& timed = Start(std::make_unique<SlimeHunting>());
    // A pursuit time of 7.31 s gives 438 frames. The chase must still be on after 437 updates and
    // end within the next three, which leaves room for rounding in the summed frame times.
    const int frames = static_cast<int>(timed.pursuitTime * 60);
    for (int i = 0; i < frames - 1; ++i) timed.Update();
    EXPECT_FALSE(successor);
    for (int i = 0; i < 3 && !successor; ++i) timed.Update();
    EXPECT_TRUE(HandedTo<JobFinder>()) << "pursuit time over";

    // A preset target is kept; without any smaller slime the hunt ends at once.
    Slime* preset = battle.Other("Preset", 1, Vector3(0, 0, 50));
    auto presetHunt = std::make_unique<SlimeHunting>();
    // Set before Start, so Init finds a target and does not choose one itself, even though Prey is
    // also smaller than the bot.
    presetHunt->SetEneme(preset);
    EXPECT_EQ(Start(std::move(presetHunt)).enemy, preset);
    // No slime is below level 1, so this hunt gets no target, and its update has to cope with a
    // null enemy.
    MakeBot(1, Vector3(-15, 0, -15));  // out of everyone's line of sight
    SlimeHunting& empty = Start(std::make_unique<SlimeHunting>());
    EXPECT_EQ(empty.enemy, nullptr);
    empty.Update();
    EXPECT_TRUE(HandedTo<JobFinder>());
}

// ---------------------------------------------------------------- flight

TEST_F(Jobs, FlightRunsAwayFromTheThreatsAndOppositeThreatsCancel) {
    MakeBot(2, Vector3::zero());
    Slime* front = battle.Other("Front", 4, Vector3(0, 0, 5));
    aitest::Face(*front, Vector3::zero());
    RunAway& flight = Start(std::make_unique<RunAway>());
    EXPECT_FLOAT_EQ(flight.NormalizeSpeed(), 1.0f);
    sensor->Consider();
    ASSERT_EQ(sensor->dangerousSlimes().size(), 1u);
    flight.Update();  // the sensor's first look reports danger: a new flight
    ASSERT_TRUE(HandedTo<RunAway>());
    // The old flight can still be used: the callback only stored its successor, and job goes on
    // owning it. RenewDirection works from the threats the sensor found in its last Consider.
    flight.RenewDirection();
    EXPECT_TRUE(Vector3::Approximately(flight.Direction(), Vector3(0, 0, -1), 1e-5f));

    Slime* back = battle.Other("Back", 4, Vector3(0, 0, -5));
    aitest::Face(*back, Vector3::zero());
    sensor->Consider();
    ASSERT_EQ(sensor->dangerousSlimes().size(), 2u);
    flight.RenewDirection();
    // The two unit directions away from the threats, (0, 0, -1) and (0, 0, 1), add up to nothing;
    // the result must be a plain zero vector.
    EXPECT_EQ(flight.Direction(), Vector3::zero()) << "two threats in opposite directions cancel";

    Slime* side = battle.Other("Side", 5, Vector3(5, 0, 0));
    aitest::Face(*side, Vector3::zero());
    sensor->Consider();
    flight.RenewDirection();
    // Front and Back still cancel, so only the push away from Side remains, toward -x.
    EXPECT_TRUE(Vector3::Approximately(flight.Direction(), Vector3(-1, 0, 0), 1e-5f));
}

TEST_F(Jobs, AFleeingBotStopsAtTheFirstSafeLookOrHuntsASmallerSlimeInFrontOnAngree) {
    MakeBot(3, Vector3::zero());
    // Facing +z puts Ahead in front of the bot and leaves Behind at its back.
    aitest::Face(*bot, Vector3(0, 0, 10));
    Slime* behind = battle.Other("Behind", 1, Vector3(0, 0, -6));  // seen, weak, not in front
    Slime* ahead = battle.Other("Ahead", 2, Vector3(0, 0, 4));     // weak and in the line of sight

    behaviour = aitest::Behaviour(0, 1, 0);  // never Angree
    Start(std::make_unique<RunAway>());
    // Consider only gathers what is in view; the job hears of it through SendEvent.
    sensor->Consider();
    sensor->SendEvent();
    EXPECT_TRUE(HandedTo<JobFinder>()) << "no danger: the flight ends";

    behaviour = aitest::Behaviour(1, 0, 0);  // always Angree
    Start(std::make_unique<RunAway>());
    sensor->Consider();
    EXPECT_EQ(sensor->weakSlimes().size(), 2u);
    // Behind comes first in the list, so choosing Ahead proves that the hunt tests for being in
    // front and does not just take the first weak slime.
    EXPECT_EQ(sensor->weakSlimes()[0], behind);
    sensor->SendEvent();
    ASSERT_TRUE(HandedTo<SlimeHunting>());
    EXPECT_EQ(static_cast<SlimeHunting&>(*successor).enemy, ahead) << "the first weak slime in front";

    // Nothing in front: the roll changes nothing and the following InSave ends the flight.
    ahead->transform().SetPosition(Vector3(0, 0, -9));
    Start(std::make_unique<RunAway>());
    sensor->Consider();
    sensor->SendEvent();
    EXPECT_TRUE(HandedTo<JobFinder>());
    // One hand-over for each of the three flights. In the second, InSave follows the chance to
    // attack; had the old flight answered that too, the count would be 4.
    EXPECT_EQ(handovers, 3);
}

// ---------------------------------------------------------------- visiting the player

// The battle camera is held still over (0, 0, 100) so that the player can be out of its view.
TEST_F(Jobs, ACuriousBotHeadsForThePlayerAndLeavesOnceItWasSeenLongEnough) {
    battle.rig.point->SetEnabled(false);
    battle.rig.point->transform().SetPosition(Vector3(0, 0, 100));
    MakeBot(2, Vector3(0, 0, 20));
    CuriosityForPlayer& visit = Start(std::make_unique<CuriosityForPlayer>());
    EXPECT_EQ(visit.player, player);
    EXPECT_EQ(visit.body(), player->slimeRenderer);
    EXPECT_GE(visit.pursuitTimer, 5.0f);
    EXPECT_LE(visit.pursuitTimer, 13.0f);

    // The player far behind the battle camera's view is not drawn: the bot speeds up.
    Frames(1);
    ASSERT_FALSE(player->slimeRenderer->isVisible());
    // Thirty updates add 30 × 1/60 = 0.5 to a speed that starts at 0.
    for (int i = 0; i < 30; ++i) visit.Update();
    EXPECT_TRUE(Vector3::Approximately(visit.Direction(), Vector3(0, 0, -1), 1e-5f));
    EXPECT_NEAR(visit.NormalizeSpeed(), 0.5f, 1e-4f);
    EXPECT_FALSE(successor);

    // In view, it slows down and leaves after half a second of being seen.
    player->Move->transform().SetPosition(Vector3(0, 0, 100));
    // Visibility comes from drawing, so frames have to pass before the renderer notices the move.
    Frames(5);
    ASSERT_TRUE(player->slimeRenderer->isVisible());
    int updates = 0;
    // The bound keeps the loop from running forever should the job never hand over.
    while (!successor && updates < 100) {
        visit.Update();
        ++updates;
    }
    EXPECT_TRUE(HandedTo<JobFinder>());
    EXPECT_NEAR(updates, 30, 1);
    // The 0.5 gained before is used up by about 30 updates that each take 1/60 away.
    EXPECT_NEAR(visit.NormalizeSpeed(), 0.0f, 0.02f);
}

TEST_F(Jobs, ACuriousBotThatNeverSeesThePlayerLeavesWhenItsTimeIsUp) {
    battle.rig.point->SetEnabled(false);
    battle.rig.point->transform().SetPosition(Vector3(0, 0, 100));
    MakeBot(2, Vector3(0, 0, 20));
    // Equal ends of the range leave nothing to chance: the timer is exactly 1 second.
    CuriosityForPlayer& visit = Start(std::make_unique<CuriosityForPlayer>(engine::Vector2(1, 1)));
    EXPECT_FLOAT_EQ(visit.pursuitTimer, 1.0f);
    Frames(1);
    int updates = 0;
    while (!successor && updates < 200) {
        visit.Update();
        ++updates;
    }
    EXPECT_TRUE(HandedTo<JobFinder>());
    // Sixty updates of 1/60 s use up the second, and one more finds the time over.
    EXPECT_NEAR(updates, 61, 1);
}

// ---------------------------------------------------------------- the finder

TEST_F(Jobs, TheFinderTurnsTheWishIntoAJobAndTheSmallestBotsAngerBecomesHunger) {
    FoodStuff* food = aitest::Food("Food", 1, Vector3(3, 0, 3));
    Fill({food});
    struct Case {
        const char* what;
        float a, h, c;
        int botLevel;
        // A pointer to one instance of HandedTo, so each row names the job type it expects.
        bool (Jobs::*expected)() const;
    };
    // A single non-zero weight makes the roll certain. The level 1 player is smaller than a level
    // 2 bot, so the first row finds prey; a level 1 bot has nobody below it, and its anger turns
    // into food hunting.
    const Case cases[] = {
        {"anger with a smaller slime around", 1, 0, 0, 2, &Jobs::HandedTo<SlimeHunting>},
        {"anger of the smallest bot", 1, 0, 0, 1, &Jobs::HandedTo<FoodHunting>},
        {"hunger", 0, 1, 0, 2, &Jobs::HandedTo<FoodHunting>},
        {"curiosity", 0, 0, 1, 2, &Jobs::HandedTo<CuriosityForPlayer>},
    };
    for (const Case& c : cases) {
        MakeBot(c.botLevel);
        behaviour = aitest::Behaviour(c.a, c.h, c.c);
        Start(std::make_unique<JobFinder>());
        EXPECT_TRUE((this->*c.expected)()) << c.what;
    }
}

}  // namespace
