// One bite, end to end, headless: a slime built from its template eats the food its trigger
// sphere touches, grows, reaches food it could not eat before, and swallows a smaller slime;
// two slimes of equal level touch without eating each other.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/avatar/CurrencyCoefficient.h"
#include "game/avatar/Slime.h"
#include "game/avatar/Trigger.h"
#include "game/city/FoodPreset.h"
#include "game/city/FoodStuff.h"
#include "game/city/Nanny.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using engine::Vector3;
using Zelvo::Avatar::Slime;

namespace {

// Runs slimes, foods and colliders together frame by frame. The tests do not call SetEater
// themselves: contact between a slime's trigger and a food sets the eater, and the Nanny drives
// the updates that digest or swallow.
class EatingScenario : public testsupport::EngineTest {
protected:
    // Level 1: size 1.5; level 2 (2 points): size 3; level 3 (6 points): size 4.5.
    std::shared_ptr<const SlimeProgress> table = Table({{1.5f, 2, 5}, {3, 4, 10}, {4.5f, 100, 20}});

    void SetUp() override {
        // A fixed seed makes the random numbers the same in each run.
        engine::Random::InitState(7);
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = 6;  // Ground
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. Slimes and foods below
        // are placed at half their own height to rest on it.
        floor->transform().SetPosition(Vector3(0, -0.5f, 0));
        floor->AddComponent<engine::BoxCollider>()->SetSize(Vector3(60, 1, 60));
    }

    Slime* Spawn(const std::string& name, int level, const Vector3& at) {
        engine::GameObject* o = engine::DataLoader::BuildTemplate(engine, "templates/test/slime_eater", nullptr);
        o->name = name;
        o->transform().SetPosition(at);
        auto* s = o->GetComponent<Slime>();
        // The level is set before Initialize, which receives the table that gives that level its
        // size.
        s->Level = level;
        s->Initialize(name, table);
        s->Enable();
        return s;
    }

    FoodStuff* Box(const char* name, const Vector3& size, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->layer = 8;
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        // The preset must be on the object before Initialize, since the type is taken from it; a
        // food without a preset reports Other.
        o->AddComponent<FoodPreset>()->foodType = FoodType::Building;
        auto* f = o->AddComponent<FoodStuff>();
        f->Initialize();
        return f;
    }

    // Tests the condition before each frame and returns the number of frames run so far, so 0
    // means it held from the start. Returns -1 when the limit is used up, which is why callers
    // assert a result of at least 0. The state after the last frame is no longer tested.
    template <class Pred>
    int RunUntil(Pred done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return i;
            Frames(1);
        }
        return -1;
    }
};

// The points add up along the way: two small foods worth 1 each bring 2 points and level 2, and
// the tower's 4 bring 6 points and level 3.
TEST_F(EatingScenario, ASlimeEatsWhatItsTriggerTouchesAndGrowsIntoBiggerFood) {
    Slime* player = Spawn("Player", 1, Vector3(0, 0.75f, 0));
    // With its centre at height 0.75 the player is about 0.43 from the Kiosk and 0.3 from the
    // Bench, both within its reach of 0.75. The Tower starts at z = 1.3, beyond 0.75 but inside
    // the reach of 1.5 that size 3 gives.
    FoodStuff* near1 = Box("Kiosk", Vector3(0.5f, 0.5f, 0.5f), Vector3(0.6f, 0.25f, 0));
    FoodStuff* near2 = Box("Bench", Vector3(1, 1, 1), Vector3(-0.8f, 0.5f, 0));
    FoodStuff* tower = Box("Tower", Vector3(3, 3, 3), Vector3(0, 1.5f, 2.8f));  // size 2.9997, worth 4
    Nanny* nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
    // Runs after the foods and the slime exist, because Initialize picks up the objects already in
    // the scene.
    nanny->Initialize();

    Journal j;
    Follow(*player, j);
    std::vector<std::string> eaten;
    for (FoodStuff* f : {near1, near2, tower}) f->Eaten.Add([&](Food& food) { eaten.push_back(food.gameObject().name); });

    EXPECT_EQ(player->GetAvatarComponent<Zelvo::Avatar::CurrencyCoefficient>()->Coefficient, 2);
    auto* trigger = player->GetAvatarComponent<Zelvo::Avatar::Trigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->body()->isKinematic());
    // This radius is in local units; scaled by the size of 1.5 it gives the 0.75 checked on the
    // next line.
    EXPECT_FLOAT_EQ(trigger->GetTriggerRadius(), 0.5f);
    EXPECT_FLOAT_EQ(player->Size->Radius(), 0.75f);
    ASSERT_GE(RunUntil([&] { return eaten.size() == 2; }, 240), 0) << "the two small foods were not eaten";
    EXPECT_EQ(player->Level, 2);
    EXPECT_FLOAT_EQ(player->EatenPoint, 2);
    EXPECT_FALSE(near1->gameObject().activeSelf());
    EXPECT_FALSE(near2->gameObject().activeSelf());
    // The tower's size of 2.9997 is above the 1.5 of level 1, and its near face was out of reach
    // until the growth.
    EXPECT_TRUE(tower->gameObject().activeSelf());

    // Growing to size 3 makes the sphere reach the tower, which is now within its size.
    ASSERT_GE(RunUntil([&] { return eaten.size() == 3; }, 600), 0) << "the tower was not eaten";
    EXPECT_EQ(player->Level, 3);
    EXPECT_FLOAT_EQ(player->EatenPoint, 6);
    EXPECT_EQ(eaten, (std::vector<std::string>{"Kiosk", "Bench", "Tower"}));
    std::map<std::string, int> counts;
    for (const std::string& line : j.lines) ++counts[line];
    EXPECT_EQ(counts["Player.Ate 1"], 2);
    EXPECT_EQ(counts["Player.Ate 4"], 1);
    EXPECT_EQ(counts["Player.FoodEaten Building"], 3);
    EXPECT_EQ(counts["Player.LevelChanged 2"], 1);
    EXPECT_EQ(counts["Player.LevelChanged 3"], 1);
    // The last bite also raises the level, so LevelChanged is reported before the FoodEaten of the
    // same bite.
    EXPECT_EQ(j.lines.back(), "Player.FoodEaten Building");

    // The level jumps at once but the body's scale follows over time, so the scale is read two
    // seconds' worth of frames later.
    Frames(120);
    EXPECT_NEAR(player->transform().localScale().x, 4.5f, 0.01f) << "the body eased to the new size";
}

TEST_F(EatingScenario, SlimesOfEqualLevelTouchWithoutEatingAndAHigherOneSwallowsByDistance) {
    Slime* hunter = Spawn("Hunter", 3, Vector3(0, 2.25f, 0));   // size 4.5: trigger radius 2.25
    Slime* prey = Spawn("Prey", 1, Vector3(8, 0.75f, 0));       // size 1.5: radius 0.75
    Slime* twinA = Spawn("TwinA", 1, Vector3(-8, 0.75f, 0));
    // The centres are 0.8 apart and the radii add up to 1.5, so the twins are in contact from the
    // start.
    Slime* twinB = Spawn("TwinB", 1, Vector3(-7.2f, 0.75f, 0));  // overlapping TwinA
    Nanny* nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
    nanny->Initialize();
    Journal j;
    for (Slime* s : {hunter, prey, twinA, twinB}) Follow(*s, j);

    Frames(60);
    EXPECT_FALSE(twinA->IsDead());
    EXPECT_FALSE(twinB->IsDead());
    // One entry after 60 frames of contact: a lasting touch lists the other slime once, not once a
    // frame.
    EXPECT_EQ(twinA->SlimeAsFood->eaterList.size(), 1u) << "they touch";
    EXPECT_FALSE(twinA->SlimeAsFood->HasEater());
    EXPECT_FALSE(twinB->SlimeAsFood->HasEater());

    // The hunter walks toward its prey; contact begins at 3 units, the swallow under 2.25.
    float contactAt = -1, swallowedAt = -1;
    // At 0.02 a frame the hunter needs about 250 frames to come within 3 units and about 288 to
    // come within 2.25, so 400 leave a margin.
    for (int i = 0; i < 400 && !prey->IsDead(); ++i) {
        Vector3 p = hunter->transform().position();
        hunter->transform().SetPosition(p + Vector3(0.02f, 0, 0));
        Frames(1);
        // Measured after the frame, so it belongs to the state in which contact or death is seen.
        // The -1 in contactAt marks that no contact was recorded yet and keeps the first distance
        // from being overwritten.
        const float distance = Vector3::Distance(hunter->position(), prey->position());
        if (contactAt < 0 && prey->SlimeAsFood->IsThisEater(*hunter)) contactAt = distance;
        if (prey->IsDead()) swallowedAt = distance;
    }
    ASSERT_TRUE(prey->IsDead());
    // The two radii, 2.25 and 0.75, add up to 3; the tolerance covers the hunter's steps and the
    // delay of the contact report.
    EXPECT_NEAR(contactAt, 3.0f, 0.1f);
    EXPECT_LT(swallowedAt, 2.25f);
    EXPECT_GT(swallowedAt, 2.1f);
    EXPECT_EQ(hunter->kills, 1);
    // The third number in the prey's row of the table is what it is worth as food. Its level is 1,
    // so the hunter gains 5.
    EXPECT_FLOAT_EQ(hunter->EatenPoint, 5);
    EXPECT_FALSE(prey->SlimeAsFood->gameObject().activeSelf());
    EXPECT_FALSE(prey->SlimeAsFood->HasEater());
    // Guards the iterator arithmetic below, which would run before the start of a shorter journal.
    ASSERT_GE(j.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(j.lines.end() - 4, j.lines.end()),
              (std::vector<std::string>{"Hunter.Ate 5", "Hunter.FoodEaten Slime", "Prey.Died", "Hunter.Killed 1"}));

    // Brought back, the prey is food again.
    prey->Resurrect();
    // Resurrect brings the slime back and Enable puts it in action again. Neither slime has moved,
    // so the prey's centre is still within 2.25 of the hunter's.
    prey->Enable();
    Frames(5);
    EXPECT_TRUE(prey->IsDead()) << "still inside the hunter: swallowed again";
    EXPECT_EQ(hunter->kills, 2);
    (void)nanny;
}

}  // namespace
