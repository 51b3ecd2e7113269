// Slimes eating slimes: strictly higher level only, swallowed once the centre is inside.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/avatar/Trigger.h"
#include "game/city/FoodSlime.h"
#include "game/city/Nanny.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using Zelvo::Avatar::Slime;

namespace {

// Has no shared set-up; each test builds its own slimes. A slime is eaten through its SlimeAsFood,
// which follows the same eater rules as other food.
class FoodSlimeEating : public testsupport::EngineTest {};

TEST_F(FoodSlimeEating, EqualLevelsNeverEatEachOther) {
    Slime* a = BuildSlime("A", 4);
    Slime* b = BuildSlime("B", 4);
    int adds = 0;
    for (Slime* s : {a, b}) s->SlimeAsFood->AddToUpdateList.Add([&](DynamicObject&) { ++adds; });
    // Each is offered to the other, so a rule that let equals through would show up on either
    // side. Neither gets an eater, so neither asks for updates.
    a->SlimeAsFood->SetEater(*b);
    b->SlimeAsFood->SetEater(*a);
    EXPECT_FALSE(a->SlimeAsFood->HasEater());
    EXPECT_FALSE(b->SlimeAsFood->HasEater());
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(a->SlimeAsFood->eaterList.size(), 1u) << "still listed as a candidate";
}

TEST_F(FoodSlimeEating, SwallowedOnlyOnceTheCentreIsInsideTheEater) {
    Slime* eater = BuildSlime("Big", 5, FiveLevels(), engine::Vector3(0, 0, 0));
    // The reach is half the eater's level, 5 / 2 = 2.5, so the victim starts just outside at 2.6.
    Slime* victim = BuildSlime("Small", 3, FiveLevels(), engine::Vector3(2.6f, 0, 0));
    FoodSlime* face = victim->SlimeAsFood;
    // The size test for a slime uses the victim's own volume, not a fixed value.
    EXPECT_FLOAT_EQ(face->GetEatenSize(), victim->RealVolume());
    Journal j;
    Follow(*eater, j);
    Follow(*victim, j);
    face->Eaten.Add([&](Food&) { j("Eaten"); });

    face->SetEater(*eater);
    // Being the eater comes first and being swallowed second: the food is held from the touch on,
    // but nothing happens until the centre is within reach.
    ASSERT_TRUE(face->IsThisEater(*eater));
    face->LogicUpdate();  // 2.6 from the centre, reach 2.5
    EXPECT_FALSE(victim->IsDead());

    victim->transform().SetPosition(engine::Vector3(2.4f, 0, 0));
    face->LogicUpdate();
    EXPECT_TRUE(victim->IsDead());
    // The eater is fed before the victim dies, and the kill is counted last, after the death.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Big.Ate 15", "Big.FoodEaten Slime", "Eaten", "Small.Died",
                                                 "Big.Killed 1"}));
    EXPECT_FALSE(face->gameObject().activeSelf());
    EXPECT_FALSE(face->HasEater());
    EXPECT_TRUE(face->eaterList.empty());
    EXPECT_EQ(eater->kills, 1);
}

TEST_F(FoodSlimeEating, AHigherLevelTakesOverAndTheSwallowReachIsTheEaters) {
    Slime* mid = BuildSlime("Mid", 3);
    Slime* top = BuildSlime("Top", 5);
    Slime* victim = BuildSlime("Victim", 2, FiveLevels(), engine::Vector3(2, 0, 0));
    // Mid is the eater at first, so the swallow below also shows that the reach is not kept from
    // the earlier one.
    victim->SlimeAsFood->SetEater(*mid);
    victim->SlimeAsFood->SetEater(*top);
    EXPECT_TRUE(victim->SlimeAsFood->IsThisEater(*top));
    victim->SlimeAsFood->LogicUpdate();  // 2 < 2.5: inside Top, although outside Mid (1.5)
    EXPECT_TRUE(victim->IsDead());
    EXPECT_EQ(top->kills, 1);
    EXPECT_EQ(mid->kills, 0);
}

TEST_F(FoodSlimeEating, AResurrectedSlimeCanBeEatenAgain) {
    Slime* eater = BuildSlime("Big", 4);
    Slime* victim = BuildSlime("Small", 2);
    Nanny* nanny = engine::GameObject::Create("Nanny")->AddComponent<Nanny>();
    nanny->Initialize();
    // The second round repeats the first after a resurrection, which must leave the food face
    // active and free to take an eater again.
    for (int round = 1; round <= 2; ++round) {
        victim->SlimeAsFood->SetEater(*eater);
        // The frame reaches the victim through the nanny, which the new eater made it ask for; the
        // test does not call LogicUpdate itself.
        Frames(1);
        EXPECT_TRUE(victim->IsDead()) << "round " << round;
        EXPECT_EQ(eater->kills, round);
        victim->Resurrect();
        EXPECT_TRUE(victim->SlimeAsFood->gameObject().activeInHierarchy());
    }
    // Being eaten does not take the food off the list, and the second round asks once more, which
    // makes two entries.
    EXPECT_EQ(nanny->CountOf(*victim->SlimeAsFood), 2) << "each new eater asks again; nothing asks to leave";
}

// The level is checked again at the swallow: a victim that caught up on its eater's level is
// let go, even with its centre inside the eater.
TEST_F(FoodSlimeEating, AVictimThatCaughtUpIsLetGoAtTheSwallow) {
    Slime* eater = BuildSlime("Big", 4);
    Slime* victim = BuildSlime("Small", 2, FiveLevels(), engine::Vector3(0.5f, 0, 0));
    int removes = 0;
    victim->SlimeAsFood->RemoveFromUpdateList.Add([&](DynamicObject&) { ++removes; });
    victim->SlimeAsFood->SetEater(*eater);
    ASSERT_TRUE(victim->SlimeAsFood->IsThisEater(*eater));
    // The level rises after the eater took hold, so the check made at the touch no longer covers
    // it.
    victim->Level = 4;
    victim->SlimeAsFood->LogicUpdate();
    EXPECT_FALSE(victim->IsDead()) << "swallowed by an equal level";
    EXPECT_FALSE(victim->SlimeAsFood->HasEater());
    // The eater was the only candidate and is now refused, so the food has none and leaves the
    // updater.
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(eater->kills, 0);
}

// A slime that is eaten while it eats another leaves that food: its victim goes free, and nobody
// dead ever swallows it.
TEST_F(FoodSlimeEating, AnEatenSlimeLeavesEveryFoodItTouched) {
    // Mid senses through a trigger on its food face's object, as the avatars do.
    Slime* mid = BuildBareSlime("Mid", engine::Vector3::zero());
    // Mid is built bare so that the trigger and its collider are in place before Initialize runs.
    engine::GameObject& sense = mid->GetComponentInChildren<FoodSlime>(true)->gameObject();
    sense.AddComponent<engine::Rigidbody>();
    sense.AddComponent<engine::SphereCollider>();
    auto* trigger = sense.AddComponent<Zelvo::Avatar::Trigger>();
    mid->Level = 3;
    mid->Initialize("Mid", FiveLevels());
    // At 1.4 Small is within Mid's reach of 3 / 2 = 1.5, so a dead Mid that kept its hold would be
    // close enough to swallow it.
    Slime* small = BuildSlime("Small", 1, FiveLevels(), engine::Vector3(1.4f, 0, 0));
    auto* smallBody = small->SlimeAsFood->gameObject().AddComponent<engine::SphereCollider>();
    Slime* top = BuildSlime("Top", 5, FiveLevels(), engine::Vector3(0.5f, 0, 0));

    // The contact is raised by hand instead of by the physics step. It makes Mid the eater and
    // puts Small among the things the trigger touches.
    trigger->OnTriggerEnter(*smallBody);
    ASSERT_TRUE(small->SlimeAsFood->IsThisEater(*mid));
    ASSERT_EQ(trigger->Touching().size(), 1u);
    mid->SlimeAsFood->SetEater(*top);
    // Top is 0.5 away with a reach of 2.5, so Mid is swallowed at once. Its death must then
    // release what its trigger was touching.
    mid->SlimeAsFood->LogicUpdate();
    ASSERT_TRUE(mid->IsDead());
    EXPECT_FALSE(small->SlimeAsFood->HasEater()) << "the dead slime still holds its victim";
    EXPECT_TRUE(small->SlimeAsFood->eaterList.empty());
    EXPECT_TRUE(trigger->Touching().empty());
    // One more update shows that the release lasts: Small has no eater, so nothing swallows it and
    // Mid gains no kill.
    small->SlimeAsFood->LogicUpdate();
    EXPECT_FALSE(small->IsDead());
    EXPECT_EQ(mid->kills, 0);
}

}  // namespace
