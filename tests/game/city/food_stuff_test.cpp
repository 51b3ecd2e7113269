// Static food: grading from the box, mass rule, digestion time and scale, abandonment, pull.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "game/city/Chunk.h"
#include "game/city/FoodStuff.h"
#include "game/city/Nanny.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using Zelvo::Avatar::Slime;
using engine::Vector3;

namespace {

class FoodStuffTest : public testsupport::EngineTest {
protected:
    // Null until MakeNanny is called. A test that needs its foods updated calls MakeNanny before
    // MakeFood, since foods are handed over as they are made.
    Nanny* nanny = nullptr;

    // Builds a food whose single collider is the given box, so its grade follows from that box.
    // The collider must be there before Initialize, which would otherwise look to the mesh for
    // one.
    FoodStuff* MakeFood(const Vector3& box, const Vector3& at = Vector3(0, 0, 0), const Vector3& scale = Vector3::one()) {
        engine::GameObject* o = engine::GameObject::Create("Food");
        o->layer = 8;
        o->transform().SetPosition(at);
        o->transform().SetLocalScale(scale);
        o->AddComponent<engine::BoxCollider>()->SetSize(box);
        auto* food = o->AddComponent<FoodStuff>();
        food->Initialize();
        // The Nanny's Initialize has already run at this point and did not see this food, so it
        // has to be registered by hand.
        if (nanny) nanny->ProcessDynamicObject(*food);
        return food;
    }
    void MakeNanny() {
        nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
    }
    // A slime that can eat anything up to size 5, far away so its mouth pulls sideways only.
    Slime* Eater(int level = 5) { return BuildSlime("Eater", level, FiveLevels(), Vector3(50, 0, 0)); }
};

// The graded size is the sum of the three edges times 0.3333. The point is its whole part but at
// least 1, and the food is worth the point squared: for edges 6, 9 and 6 the size is 21 × 0.3333 =
// 6.9993, the point 6 and the worth 36.
TEST_F(FoodStuffTest, GradesTheFoodFromItsBox) {
    struct Case {
        Vector3 box;
        float fakeVolume;
        float point;
    };
    const Case cases[] = {
        {Vector3(0.2f, 0.2f, 0.2f), 0.19998f, 1},  // never below 1
        {Vector3(6, 9, 6), 6.9993f, 6},             // 0.3333, not a third: 6, not 7
        {Vector3(1, 1, 1), 0.9999f, 1},
        {Vector3(14.1f, 14, 14), 14.0319f, 14},
    };
    for (const Case& c : cases) {
        FoodStuff* f = MakeFood(c.box);
        EXPECT_NEAR(f->fakeVolume(), c.fakeVolume, 1e-4f);
        EXPECT_FLOAT_EQ(f->point(), c.point);
        EXPECT_FLOAT_EQ(f->EatPoint(), c.point * c.point);
        EXPECT_FLOAT_EQ(f->GetEatenSize(), f->fakeVolume()) << "whole food";
        EXPECT_EQ(f->type(), FoodType::Other);
    }
}

TEST_F(FoodStuffTest, MassAndCentreOfMassFollowTheBoxAndTheXScale) {
    // The three scale factors are not alike, so a result that used y or z in place of x would show
    // up in the volume, the mass or the centre of mass.
    FoodStuff* f = MakeFood(Vector3(2, 3, 4), Vector3::zero(), Vector3(0.5f, 2, 2));
    EXPECT_FLOAT_EQ(f->realVolume(), 2 * 3 * 4 * 0.5f);
    // The box's 24 units of volume times the x scale give 12, and at 5000 per unit the mass is
    // 60000.
    EXPECT_FLOAT_EQ(f->body()->mass(), 24 * 0.5f * 5000);
    EXPECT_FLOAT_EQ(f->body()->drag(), 0);
    EXPECT_FALSE(f->body()->isKinematic()) << "the food falls and collides";
    const Vector3 com = f->body()->centerOfMass();
    EXPECT_FLOAT_EQ(com.x, 0);
    // Four tenths of the box's height, again scaled by x and not by the y scale of 2: 0.4 × 3 ×
    // 0.5 = 0.6.
    EXPECT_FLOAT_EQ(com.y, 0.4f * 3 * 0.5f);
    EXPECT_FLOAT_EQ(com.z, 0);
    EXPECT_EQ(f->startSize(), Vector3(0.5f, 2, 2));
    // A food may be initialised more than once, for instance by a test and by the food registry,
    // so the second call must find the body and not add another.
    f->Initialize();
    EXPECT_EQ(f->gameObject().GetComponents<engine::Rigidbody>().size(), 1u) << "set up twice, still one body";
}

TEST_F(FoodStuffTest, AddsABoxAroundItsMeshWhenItHasNone) {
    engine::GameObject* o = engine::GameObject::Create("Kiosk");
    auto* filter = o->AddComponent<engine::MeshFilter>();
    auto mesh = std::make_shared<engine::Mesh>();
    // Just the bounds are filled in; the box is fitted to them, including their off-centre middle.
    mesh->bounds = engine::Bounds(Vector3(0, 1.5f, 0), Vector3(2, 3, 1));
    filter->mesh = mesh;
    auto* f = o->AddComponent<FoodStuff>();
    f->Initialize();
    ASSERT_NE(f->box(), nullptr);
    EXPECT_EQ(f->box()->size(), Vector3(2, 3, 1));
    EXPECT_EQ(f->box()->center(), Vector3(0, 1.5f, 0));
    EXPECT_FLOAT_EQ(f->point(), 1);  // 6 × 0.3333 = 1.9998
}

// The time is 0.6 × (1 + point / 7) seconds, so bigger food takes longer: 1.2 seconds for point 7
// and 1.8 for point 14.
TEST_F(FoodStuffTest, DigestionTimeAndScaleAtConsumption) {
    struct Case {
        Vector3 box;
        float point;
        double seconds;
    };
    const Case cases[] = {
        {Vector3(1, 1, 1), 1, 0.6 * (1 + 1 / 7.0)},
        {Vector3(7.1f, 7, 7), 7, 1.2},
        {Vector3(14.1f, 14, 14), 14, 1.8},
    };
    MakeNanny();
    // A one-level table with size 20, because the largest case has size 14.03 and the usual five
    // levels end at 5.
    Slime* eater = BuildSlime("Giant", 1, Table({{20, 10, 1}}), Vector3(50, 0, 0));
    for (const Case& c : cases) {
        // There is no floor, so the food falls while it is being digested. Height 20 gives it room
        // before the fall-out limit of -15.
        FoodStuff* f = MakeFood(c.box, Vector3(0, 20, 0));
        ASSERT_FLOAT_EQ(f->point(), c.point);
        bool eaten = false;
        float scaleAtEaten = 0;
        double eatenAt = 0;
        // Time and scale are read inside the event, at the moment of consumption, before the food
        // is deactivated.
        f->Eaten.Add([&](Food&) {
            eaten = true;
            eatenAt = engine.time.time;
            scaleAtEaten = f->transform().localScale().x;
        });
        const double start = engine.time.time;
        f->SetEater(*eater);
        for (int i = 0; i < 400 && !eaten; ++i) Frames(1);
        ASSERT_TRUE(eaten) << "point " << c.point;
        // Consumption can only be noticed on a frame, so the measured time may be off by about one
        // frame; 1.5 frames of 1/60 second are allowed.
        EXPECT_NEAR(eatenAt - start, c.seconds, 1.5 / 60) << "point " << c.point;
        // Digestion shrinks the scale from 1 toward 0.5 as 0.5 + 0.5 × deltaSize. The food counts
        // as eaten at deltaSize 0.1, which gives 0.55.
        EXPECT_NEAR(scaleAtEaten, 0.55f, 0.01f);
        EXPECT_LE(f->deltaSize, 0.1f);
        EXPECT_FALSE(f->gameObject().activeSelf());
        EXPECT_EQ(nanny->CountOf(*f), 1) << "a consumed food stays listed";
    }
}

// Digestion is kept when the eater leaves: scale, eaten size and mass all stay at the share
// reached so far. Stopping just under deltaSize 0.4 gives a share of about 0.7, so a size of
// 3.9996 becomes about 2.8.
TEST_F(FoodStuffTest, AnAbandonedFoodKeepsWhatDigestionTook) {
    MakeNanny();
    Slime* eater = Eater();
    FoodStuff* f = MakeFood(Vector3(4, 4, 4), Vector3(0, 20, 0));
    const float whole = f->fakeVolume();
    f->SetEater(*eater);
    while (f->deltaSize > 0.4f) Frames(1);
    f->LeaveAlone(*eater);
    const float left = f->deltaSize;
    const float share = 0.5f + 0.5f * left;
    // These frames would shrink the food further if it were still being updated or digested
    // without an eater.
    Frames(10);
    EXPECT_FLOAT_EQ(f->deltaSize, left) << "no digestion without an eater";
    EXPECT_NEAR(f->transform().localScale().x, share, 1e-5f);
    EXPECT_NEAR(f->GetEatenSize(), share * whole, 1e-5f);
    // The mass follows the shrunken scale: 64 × 0.7 × 5000 is about 224000. The tolerance is 1
    // because a float of that size carries little precision after the point.
    EXPECT_NEAR(f->body()->mass(), 64 * share * 5000, 1);
    // The last candidate has left, so the food has asked to be taken off the Nanny's list.
    EXPECT_EQ(nanny->CountOf(*f), 0);

    // A slime too small for the whole food can now start it (size 3 against 3.9996 × ~0.7).
    Slime* smaller = BuildSlime("Smaller", 3, FiveLevels(), Vector3(-50, 0, 0));
    // Makes sure that this slime is smaller than the whole food, so that its acceptance below can
    // only come from the reduced size.
    EXPECT_LT(smaller->FakeVolume(), whole);
    f->SetEater(*smaller);
    EXPECT_TRUE(f->IsThisEater(*smaller));
    EXPECT_EQ(nanny->CountOf(*f), 1);
}

TEST_F(FoodStuffTest, ConsumptionThresholdAndOverdigestion) {
    FoodStuff* f = MakeFood(Vector3(3, 3, 3));
    f->deltaSize = 0.1f;
    EXPECT_TRUE(f->FoodEaten()) << "exactly 0.1 counts as digested";
    f->deltaSize = 0.1001f;
    EXPECT_FALSE(f->FoodEaten());
    // Digestion can step past 0 within one frame. The negative rest is treated as 0 and leaves the
    // minimum share of 0.5.
    f->deltaSize = -0.5f;
    EXPECT_FLOAT_EQ(f->GetEatenSize(), 0.5f * f->fakeVolume()) << "below 0 counts as 0";
}

TEST_F(FoodStuffTest, EatenFoodFeedsLeavesItsChunkAndDeactivatesInOrder) {
    MakeNanny();
    Slime* eater = Eater();
    eater->Nickname = "E";
    // The extra 0.1 matters: edges of 2, 2 and 2 give 1.9998 and point 1, while 6.1 × 0.3333 =
    // 2.0331 gives point 2.
    FoodStuff* f = MakeFood(Vector3(2.1f, 2, 2), Vector3(0, 20, 0));  // point 2, worth 4
    Chunk chunk;
    // Placed before the journal listens to ChunkLeft, because the placement itself raises that
    // event.
    f->SetChunk(&chunk);
    Journal j;
    Follow(*eater, j);
    f->Eaten.Add([&](Food&) { j(std::string("Eaten active=") + (f->gameObject().activeSelf() ? "1" : "0")); });
    f->ChunkLeft.Add([&](Food&) { j("ChunkLeft"); });
    f->SetEater(*eater);
    // Point 2 takes 0.6 × (1 + 2 / 7), about 0.77 seconds, so 120 frames see it through with a
    // wide margin.
    Frames(120);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"E.Ate 4", "E.FoodEaten Other", "Eaten active=1", "ChunkLeft"}));
    EXPECT_FLOAT_EQ(eater->EatenPoint, 4);
    EXPECT_EQ(chunk.foodCount(), 0);
    EXPECT_FALSE(f->Active());
    EXPECT_FALSE(f->HasEater());
}

TEST_F(FoodStuffTest, IsPulledTowardTheEatersMouth) {
    MakeNanny();
    // Matches the frame length of 0.02 used below, so that one frame holds one physics step and
    // six frames are six steps.
    engine.time.fixedDeltaTime = 0.02f;
    Slime* eater = BuildSlime("Eater", 5, FiveLevels(), Vector3(10, 0, 0));
    FoodStuff* f = MakeFood(Vector3(0.2f, 0.2f, 0.2f), Vector3(0, 0.2f, 0));
    // Without gravity the measured velocity comes from the pull alone.
    f->body()->SetUseGravity(false);
    f->minSize = 1;  // keep the size: this is about the pull
    f->SetEater(*eater);
    // Six steps last 0.12 seconds, well short of the 0.69 seconds needed to digest a food of point
    // 1, so the food is still there to be measured.
    Frames(6, 0.02);
    const float x = f->transform().position().x;
    EXPECT_GT(x, 0.1f) << "moved toward the mouth at x = 10";
    EXPECT_LT(x, 10);
    // 75 units/s² for six steps, less 10 % of the speed each step: well under free fall's reach.
    const float speed = f->body()->velocity().magnitude();
    EXPECT_GT(speed, 1.0f);
    // Each step adds at most 75 × 0.02 = 1.5, so six steps without any loss would give 9. The loss
    // of speed per step must keep the result below that.
    EXPECT_LT(speed, 75 * 0.12f);
}

}  // namespace
