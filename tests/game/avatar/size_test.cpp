/*
 * Checks how a slime's body grows and shrinks toward the size its level sets, one fixed physics
 * step at a time. The tests build a slime, change its level or state, run frames and compare Value
 * and the transform's scale with the eased result. The target moves at once with the level, while
 * Value and the scale follow only as steps run.
 */
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using Zelvo::Avatar::Slime;

namespace {

class SizeEasing : public testsupport::EngineTest {
protected:
    // Levels of size 2 and 3.
    Slime* Build() { return BuildSlime("A", 1, Table({{2, 10, 1}, {3, 10, 1}, {4, 10, 1}})); }
    // One 0.02 s physics step per frame.
    void Step() { Frames(1, 0.02); }
};

TEST_F(SizeEasing, ShowsTheLevelAtOnceAndValueCatchesUpOnTheFirstStep) {
    Slime* s = Build();
    EXPECT_FLOAT_EQ(s->transform().localScale().x, 2);
    EXPECT_FLOAT_EQ(s->Size->Value, 0);
    EXPECT_FLOAT_EQ(s->Size->MaxValue, 12);
    Step();
    // Easing from Value's own 0 would give 0.4 here; 2 shows that the step starts from the scale
    // the body already has.
    EXPECT_FLOAT_EQ(s->Size->Value, 2);
}

TEST_F(SizeEasing, ClosesAFifthOfTheGapPerStepAndRunsWhileDisabled) {
    Slime* s = Build();
    s->Feed(10, FoodType::Building);  // level 2: size 3; the slime is not enabled
    ASSERT_FLOAT_EQ(s->Size->TargetSize, 3);
    // From 2 toward 3: 2 + 1 × 0.2 = 2.2, then 2.2 + 0.8 × 0.2 = 2.36, then 2.36 + 0.64 × 0.2 =
    // 2.488.
    const float expected[] = {2.2f, 2.36f, 2.488f};
    for (float e : expected) {
        Step();
        EXPECT_NEAR(s->Size->Value, e, 1e-5f);
        EXPECT_NEAR(s->transform().localScale().y, e, 1e-5f);
    }
    for (int i = 0; i < 200; ++i) Step();
    EXPECT_NEAR(s->Size->Value, 3, 1e-4f);
    EXPECT_LE(s->Size->Value, 3.0f) << "approached from below, never overshot";
}

TEST_F(SizeEasing, ALongPhysicsStepJumpsToTheTarget) {
    // A fifth per 0.02 s is the whole gap in 0.1 s, so one such step must land on 4.
    engine.time.fixedDeltaTime = 0.1f;
    Slime* s = Build();
    s->SetLevel(3);
    Frames(1, 0.1);
    EXPECT_FLOAT_EQ(s->Size->Value, 4);
}

TEST_F(SizeEasing, ShrinksSmoothlyWhenTheTargetDrops) {
    Slime* s = Build();
    s->SetLevel(2);
    for (int i = 0; i < 300; ++i) Step();
    s->SetLevel(1);
    Step();
    EXPECT_NEAR(s->Size->Value, 2.8f, 1e-3f);
}

TEST_F(SizeEasing, StopsWhileDeadOrPaused) {
    Slime* s = Build();
    s->SetLevel(2);
    engine::Time::SetTimeScale(0);
    Frames(5, 0.02);
    EXPECT_FLOAT_EQ(s->transform().localScale().x, 2);
    engine::Time::SetTimeScale(1);
    s->Die();
    Frames(5, 0.02);
    EXPECT_FLOAT_EQ(s->transform().localScale().x, 2);
}

TEST_F(SizeEasing, AnUnsetSizeLeavesTheBodyAlone) {
    Slime* s = BuildBareSlime("Waiting");
    Frames(3, 0.02);
    EXPECT_FLOAT_EQ(s->transform().localScale().x, 1);
}

TEST_F(SizeEasing, RadiusUsesTheTargetAndTheTriggerSphere) {
    Slime* s = Build();
    auto* sphere = engine::GameObject::Create("Trigger", &s->transform())->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(0.5f);
    s->Size->triggerSphere = sphere;
    s->SetLevel(2);
    Step();
    EXPECT_LT(s->Size->Value, 3);
    // Target 3 times the sphere's 0.5, although the body is still smaller.
    EXPECT_FLOAT_EQ(s->Size->Radius(), 1.5f);
}

}  // namespace
