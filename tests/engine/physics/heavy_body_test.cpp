// Heavy bodies: a city's biggest buildings weigh tens of millions of mass units (box volume ×
// 5000). Whatever the mass, a falling box lands on a static floor and rests there, a force of
// a × mass accelerates it by a, and a light box resting on a heavy one stays on top.
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {

struct HeavyCase {
    const char* what;
    Vector3 size;
    float mass;
};

const HeavyCase kHeavy[] = {
    {"a small prop", {1, 1, 1}, 5'000},
    {"the city's biggest church (volume 2,585)", {6.5f, 38.25f, 10.4f}, 1.29e7f},
    {"just past where the solver used to drop contacts", {8, 40, 10}, 1.6e7f},
    {"a 20 cube", {20, 20, 20}, 4e7f},
    {"a 30 cube", {30, 30, 30}, 1.35e8f},
    {"far past any city", {4, 4, 4}, 1e13f},
};

}  // namespace

TEST_F(PhysicsTest, HeavyBoxesLandOnTheFloorAndRest) {
    for (const HeavyCase& c : kHeavy) {
        SCOPED_TRACE(c.what);
        GameObject* floor = Floor(40);
        // The pivot at the foot, the centre of mass low, as food is built.
        GameObject* o = Make("Heavy", {0, 0.5f, 0});
        AddBox(o, c.size)->SetCenter({0, c.size.y / 2, 0});
        Rigidbody* rb = AddBody(o);
        rb->SetMass(c.mass);
        rb->SetCenterOfMass({0, 0.4f * c.size.y, 0});
        float lowest = 1e9f;
        for (int i = 0; i < 150; ++i) {
            Steps(1);
            lowest = std::min(lowest, o->transform().position().y);
        }
        EXPECT_GT(lowest, -0.1f) << "sank into the floor";
        EXPECT_NEAR(o->transform().position().y, 0.0f, 0.02f);
        ASSERT_LT(SettleAll(), 500);
        EXPECT_NEAR(o->transform().position().y, 0.0f, 0.02f);
        Destroy(o);
        Destroy(floor);
        Steps(1);
    }
}

TEST_F(PhysicsTest, AForceOfAccelerationTimesMassGivesThatAccelerationAtAnyMass) {
    for (const HeavyCase& c : kHeavy) {
        SCOPED_TRACE(c.what);
        GameObject* o = Make("Pulled", {0, 50, 0});
        AddBox(o, c.size);
        Rigidbody* rb = AddBody(o);
        rb->SetUseGravity(false);
        rb->SetMass(c.mass);
        for (int i = 0; i < 10; ++i) {
            rb->AddForce(Vector3(75, 0, 0) * rb->mass());
            Steps(1);
        }
        // 10 steps of 0.02 s at 75 per second squared.
        EXPECT_NEAR(rb->velocity().x, 15.0f, 0.01f);
        rb->AddForce(Vector3(0, 0, 2) * rb->mass(), ForceMode::Impulse);
        Steps(1);
        EXPECT_NEAR(rb->velocity().z, 2.0f, 0.01f);
        Destroy(o);
        Steps(1);
    }
}

TEST_F(PhysicsTest, ALightBoxRestsOnAVeryHeavyOne) {
    Floor();
    GameObject* heavy = Make("Heavy", {0, 0, 0});
    AddBox(heavy, {10, 4, 10})->SetCenter({0, 2, 0});
    AddBody(heavy)->SetMass(2e9f);
    GameObject* light = Make("Light", {0, 5, 0});
    AddBox(light, {1, 1, 1});
    AddBody(light)->SetMass(1);
    ASSERT_LT(SettleAll(), 500);
    EXPECT_NEAR(heavy->transform().position().y, 0.0f, 0.02f);
    EXPECT_NEAR(light->transform().position().y, 4.5f, 0.03f);
}
