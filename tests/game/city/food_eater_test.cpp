// Who eats a food: candidates, size test, take-over by a higher level, hand-back on leaving.
#include <gtest/gtest.h>

#include "game/city/Chunk.h"
#include "game/city/Food.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using Zelvo::Avatar::Slime;

namespace {

// A food whose eaten size is fixed and which is digested after `bites` frames.
class ProbeFood : public Food {
public:
    // A slime needs at least this size to eat the probe. With sizes equal to levels, level 1 is
    // too small and level 2 is just enough.
    float eatenSize = 2;
    int bites = 3;
    int digestions = 0;
    int deaths = 0;
    // The guard stops feeding once Die has deactivated the food, so extra frames after consumption
    // change nothing. FeedEater leads on to Digestion and FoodEaten below.
    void LogicUpdate() override {
        if (gameObject().activeSelf()) FeedEater();
    }
    void LogicFixedUpdate() override {}
    // Becomes true on the frame of the last bite: with 3 bites, the third Digestion completes the
    // food.
    bool FoodEaten() override { return digestions >= bites; }
    void Digestion() override { ++digestions; }
    // The points the eater receives on consumption; the journal shows them as "Ate 7".
    float EatPoint() override { return 7; }
    void Die() override {
        ++deaths;
        ChunkLeft.Raise(*this);
        gameObject().SetActive(false);
    }
    float GetEatenSize() override { return eatenSize; }
};

// Holds one initialized probe and counts its requests to join and leave the update list. The
// counts show whether a change of eater was a plain hand-over or left the food without one.
class FoodEater : public testsupport::EngineTest {
protected:
    ProbeFood* food = nullptr;
    int adds = 0, removes = 0;

    void SetUp() override {
        food = engine::GameObject::Create("Probe")->AddComponent<ProbeFood>();
        food->Initialize();
        // The test stands in for the updater here: it counts the requests and does not call
        // LogicUpdate by itself, so tests run the frames by hand.
        food->AddToUpdateList.Add([this](DynamicObject& o) {
            EXPECT_EQ(&o, static_cast<DynamicObject*>(food));
            ++adds;
        });
        food->RemoveFromUpdateList.Add([this](DynamicObject&) { ++removes; });
    }
    // Level L has size L (FiveLevels); the probe needs size 2.
    Slime* At(int level, const char* name) { return BuildSlime(name, level); }
};

TEST_F(FoodEater, ATooSmallSlimeIsOnlyListed) {
    Slime* small = At(1, "Small");
    food->SetEater(*small);
    EXPECT_FALSE(food->HasEater());
    // The slime is remembered although it may not eat. The list holds whoever touches the food,
    // and the size test decides who among them becomes the eater.
    EXPECT_EQ(food->eaterList.size(), 1u);
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(food->type(), FoodType::Other) << "no FoodPreset on the object";
}

TEST_F(FoodEater, TheFirstBigEnoughSlimeAsksForUpdatesOnce) {
    Slime* a = At(2, "A");
    Slime* b = At(4, "B");
    food->SetEater(*a);
    EXPECT_TRUE(food->IsThisEater(*a));
    food->SetEater(*b);
    EXPECT_TRUE(food->IsThisEater(*b)) << "a higher level takes over";
    // The food was already being updated for A, so a second request would list it twice.
    EXPECT_EQ(adds, 1) << "a take-over does not ask again";
}

TEST_F(FoodEater, TakeOverAndHandBack) {
    Slime* a = At(3, "A");
    Slime* b = At(5, "B");
    food->SetEater(*a);
    food->SetEater(*b);
    // Leaving removes B from the list and picks the strongest slime still on it, which is A. The
    // food has an eater throughout, so it does not ask to leave the updater.
    food->LeaveAlone(*b);
    EXPECT_TRUE(food->IsThisEater(*a)) << "B leaves: A eats again";
    EXPECT_EQ(removes, 0);

    food->SetEater(*b);
    // A has been on the list since the start, and this removes its one entry, leaving B alone.
    food->LeaveAlone(*a);  // not the eater: B eats on, A is no longer listed
    EXPECT_TRUE(food->IsThisEater(*b));
    EXPECT_EQ(food->eaterList.size(), 1u);
    food->SetEater(*a);
    food->SetEater(*a);  // touching again lists A a second time
    // The list was B, A, A; with B gone, A takes over and still has two entries.
    food->LeaveAlone(*b);
    EXPECT_TRUE(food->IsThisEater(*a));
    // Drops one of the two entries. The other keeps A eligible, so it is chosen again at once.
    food->LeaveAlone(*a);
    EXPECT_TRUE(food->IsThisEater(*a)) << "one occurrence goes per leave";
    EXPECT_EQ(removes, 0);
    // The last entry goes, and only now does the food ask to leave the updater.
    food->LeaveAlone(*a);
    EXPECT_FALSE(food->HasEater());
    EXPECT_EQ(removes, 1);
}

// The hand-back passes over whoever may not eat the food: too small, or dead (eaten since it
// touched); a dead slime never becomes an eater in the first place.
TEST_F(FoodEater, TheHandBackSkipsTheSmallAndTheDead) {
    Slime* small = At(1, "Small");
    Slime* dead = At(4, "Dead");
    Slime* mid = At(2, "Mid");
    Slime* big = At(5, "Big");
    // Dead (level 4) becomes the eater when it touches, Mid is listed without taking over, and Big
    // then takes the food. Dead must still be alive here, or it could not become a stale
    // candidate.
    for (Slime* s : {small, dead, mid, big}) food->SetEater(*s);
    ASSERT_TRUE(food->IsThisEater(*big));
    dead->Die();
    food->LeaveAlone(*big);
    EXPECT_TRUE(food->IsThisEater(*mid)) << "not the dead level 4, not the too small level 1";
    food->LeaveAlone(*mid);
    EXPECT_FALSE(food->HasEater());
    EXPECT_EQ(removes, 1);
    // Small and Dead are the ones left on the list. FindStrongestSlime checks life and level but
    // not size, so it returns Small, which the hand-back itself refused.
    EXPECT_EQ(Food::FindStrongestSlime(food->eaterList), small) << "the strongest living slime, size aside";

    food->SetEater(*dead);
    EXPECT_FALSE(food->HasEater()) << "a dead slime eats nothing";
}

// An eater that dies lets the food go, and the food is handed on; the dead slime digests nothing.
TEST_F(FoodEater, AFoodWhoseEaterDiedIsLetGoOrHandedOn) {
    Slime* a = At(3, "A");
    Slime* b = At(4, "B");
    food->SetEater(*a);
    food->SetEater(*b);
    // B stays both the eater and a listed candidate, so the next update has to notice by itself
    // that it is gone.
    b->gameObject().SetActive(false);  // gone without telling the food
    food->LogicUpdate();
    EXPECT_TRUE(food->IsThisEater(*a));
    // The hand-over and the bite happen in the same update, so no frame is lost.
    EXPECT_EQ(food->digestions, 1) << "A digested this frame";
    a->gameObject().SetActive(false);
    food->LogicUpdate();
    EXPECT_FALSE(food->HasEater());
    EXPECT_EQ(food->digestions, 1);
    EXPECT_EQ(removes, 1);
    // With no candidate left, the food clears its list, asks to leave the updater and digests
    // nothing.
    EXPECT_TRUE(food->eaterList.empty());
}

// Behind the game-over screen the eater holds the food and digests nothing.
TEST_F(FoodEater, NothingIsDigestedOnceTheEatersRoundIsOver) {
    Slime* a = At(3, "A");
    food->SetEater(*a);
    food->LogicUpdate();
    a->roundOver = true;
    // Five more frames would be enough to finish the three bites, so a count still at 1 shows that
    // digestion has stopped.
    for (int i = 0; i < 5; ++i) food->LogicUpdate();
    EXPECT_EQ(food->digestions, 1);
    EXPECT_EQ(food->deaths, 0);
    EXPECT_EQ(a->EatenPoint, 0);
}

TEST_F(FoodEater, EqualLevelsDoNotTakeOverAndTheFirstListedWinsTheHandBack) {
    Slime* low = At(2, "Low");
    Slime* first = At(4, "First");
    Slime* second = At(4, "Second");
    Slime* top = At(5, "Top");
    for (Slime* s : {low, first, second}) food->SetEater(*s);
    // Second has the same level as First, and a take-over needs a strictly higher one.
    EXPECT_TRUE(food->IsThisEater(*first));
    food->SetEater(*top);
    food->LeaveAlone(*top);
    EXPECT_TRUE(food->IsThisEater(*first));

    std::vector<engine::Ref<Slime>> list{low, second, first};
    // The order of the equals is swapped compared with the touches above, which shows that
    // position in the list breaks the tie.
    EXPECT_EQ(Food::FindStrongestSlime(list), second);
    EXPECT_EQ(Food::FindStrongestSlime({}), nullptr);
}

TEST_F(FoodEater, ConsumptionFeedsRaisesEatenDiesAndForgetsEveryone) {
    Slime* a = At(2, "A");
    Slime* b = At(1, "B");
    Journal j;
    Follow(*a, j);
    Chunk chunk;
    // Has to come before the ChunkLeft handler is added: SetChunk raises that event itself, which
    // would put an extra line in the journal.
    food->SetChunk(&chunk);
    // Listeners of Eaten can still find the food active and in its chunk; both end later, in Die.
    food->Eaten.Add([&](Food& f) {
        j("Eaten");
        EXPECT_TRUE(f.gameObject().activeSelf()) << "Eaten comes before Die";
        EXPECT_EQ(chunk.foodCount(), 1);
    });
    food->ChunkLeft.Add([&](Food&) { j("ChunkLeft"); });
    food->SetEater(*a);
    food->SetEater(*b);
    // The third frame consumes the food, and the last two must have no effect.
    for (int i = 0; i < 5; ++i) food->LogicUpdate();

    EXPECT_EQ(food->digestions, 3) << "a consumed food does nothing more";
    EXPECT_EQ(food->deaths, 1);
    // The eater is paid first, then the food announces that it was eaten, and it leaves its chunk
    // last.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A.Ate 7", "A.FoodEaten Other", "Eaten", "ChunkLeft"}));
    EXPECT_FALSE(food->HasEater());
    EXPECT_TRUE(food->eaterList.empty());
    EXPECT_EQ(chunk.foodCount(), 0);
    EXPECT_FALSE(food->gameObject().activeSelf());
    EXPECT_EQ(removes, 0) << "a consumed food stays on the updater's list";
}

TEST_F(FoodEater, SetChunkMovesBetweenChunksAndLogsARepeat) {
    Chunk first, second;
    int left = 0;
    food->ChunkLeft.Add([&](Food&) { ++left; });
    food->SetChunk(&first);
    food->SetChunk(&second);
    EXPECT_EQ(first.foodCount(), 0);
    EXPECT_EQ(second.GetFood(0), food);
    EXPECT_EQ(food->myChunk, &second);
    // Both calls raise the event, even the first one, when the food was in no chunk.
    EXPECT_EQ(left, 2);

    engine::LogCapture log;
    // Setting the same chunk again is reported in the log under the food's name. It raises no
    // event and adds no second entry.
    food->SetChunk(&second);
    EXPECT_TRUE(log.Contains("Probe"));
    EXPECT_EQ(left, 2);
    EXPECT_EQ(second.foodCount(), 1);
}

TEST_F(FoodEater, AFoodBelowTheCityCountsAsEaten) {
    std::vector<std::string> order;
    food->Eaten.Add([&](Food&) { order.push_back("Eaten"); });
    Slime* a = At(3, "A");
    food->SetEater(*a);
    // At its starting height the food is still within the city, so nothing happens.
    food->CheckOutCondition();
    EXPECT_EQ(food->deaths, 0);
    food->transform().SetPosition(engine::Vector3(0, -15.5f, 0));
    food->CheckOutCondition();
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(food->deaths, 1);
    EXPECT_FALSE(food->HasEater()) << "the eater is forgotten";
    // Unlike a consumed food, one that falls out asks to leave the updater.
    EXPECT_EQ(removes, 1) << "and the food leaves the updater";
    EXPECT_EQ(a->EatenPoint, 0) << "nobody is fed for it";
}

TEST_F(FoodEater, ASlimeDestroyedWhileListedIsSkipped) {
    Slime* a = At(3, "A");
    Slime* b = At(2, "B");
    // B is listed first, so A takes over and B remains as the one candidate for a hand-back.
    food->SetEater(*b);
    food->SetEater(*a);
    engine::DestroyImmediate(&b->gameObject());
    // B's entry now reads as null. The hand-back must skip it rather than use it, and then finds
    // nobody.
    food->LeaveAlone(*a);
    EXPECT_FALSE(food->HasEater());
    EXPECT_EQ(removes, 1);
}

}  // namespace
