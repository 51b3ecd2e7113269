/*
 * Puts rigid bodies through falling, resting, waking, forces, drag, tipping and kinematic motion,
 * and checks where they end up. A test typically makes an object, gives it a collider and a body,
 * then either runs a fixed number of 0.02 s steps or calls SettleAll, whose result must stay under
 * 500 before a resting place is compared. Results are read from the object's transform and from
 * the body's velocity and sleep state. The Stats counters show in addition how much the simulation
 * still carries once things are at rest.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {
// Measures lean only: turning about the vertical axis leaves it at 0.
float TiltDegrees(const Transform& t) { return Vector3::Angle(t.up(), Vector3::up()); }
}  // namespace

TEST_F(PhysicsTest, DynamicBoxFallsOntoTheFloorAndSleeps) {
    Floor();
    GameObject* o = Make("Box", {0, 3, 0});
    AddBox(o, {1, 1, 1});
    Rigidbody* rb = AddBody(o);
    // 0.2 s of falling: long enough to show clear speed, too short to cover the 2.5 between the
    // box's underside and the floor.
    Steps(10);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_LT(o->transform().position().y, 2.9f);
    EXPECT_LT(rb->velocity().y, -1.0f);

    ASSERT_LT(SettleAll(), 500);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(TiltDegrees(o->transform()), 0.5f);
    // Exact on purpose: a sleeping body reports zero, not a small leftover speed.
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    // Asleep, it is out of Bullet; so is the floor once nothing near it is awake.
    Steps(15);
    EXPECT_EQ(Stats().bulletBodies, 0u);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, SleepingBoxPushedByAForceMovesAndRestsAgain) {
    Floor();
    GameObject* o = Make("Box", {0, 0.5f, 0});
    AddBox(o, {1, 1, 1});
    Rigidbody* rb = AddBody(o);
    rb->SetMass(3);
    ASSERT_LT(SettleAll(), 500);
    ASSERT_TRUE(rb->IsSleeping());

    // A continuous force, every step, as a pull does: 20 m/s^2 against friction.
    for (int i = 0; i < 25; ++i) {
        // Multiplying by the mass makes the acceleration 20 whatever the body weighs, here a force
        // of 60 for mass 3. It is given again before each step because a continuous force lasts
        // for one step only.
        rb->AddForce(Vector3(20, 0, 0) * rb->mass());
        // Checked before the step: the force itself wakes the body.
        EXPECT_FALSE(rb->IsSleeping());
        Steps(1);
    }
    // Without friction, 0.5 s at 20 would carry it about 2.5, so the bound leaves wide room for
    // what friction takes.
    EXPECT_GT(o->transform().position().x, 0.5f);
    EXPECT_GT(rb->velocity().x, 1.0f);
    ASSERT_LT(SettleAll(), 500);
    EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesWhatItMeets) {
    Floor();
    GameObject* box = Make("Box", {0, 0.5f, 0});
    AddBox(box, {1, 1, 1});
    Rigidbody* boxBody = AddBody(box);
    // The box has to be at rest first, so that its later motion shows that the pusher woke it.
    ASSERT_LT(SettleAll(), 500);

    GameObject* pusher = Make("Pusher", {-3, 1, 0});
    pusher->AddComponent<CapsuleCollider>();
    Rigidbody* kin = AddBody(pusher, true);
    for (int i = 1; i <= 60; ++i) {
        // The capsule has radius 0.5, so it meets the box's face at x = -0.5 when its centre is at
        // -1, on step 40. The other 20 steps push the box ahead of it.
        pusher->transform().SetPosition({-3 + 0.05f * i, 1, 0});
        Steps(1);
        EXPECT_FLOAT_EQ(pusher->transform().position().x, -3 + 0.05f * i);  // never moved by physics
    }
    EXPECT_FALSE(kin->IsSleeping());
    // Moving a kinematic body through its transform gives it no reported velocity.
    EXPECT_EQ(kin->velocity(), Vector3::zero());
    // The capsule reached x = 0: the box was woken and shoved ahead of it.
    EXPECT_GT(box->transform().position().x, 0.4f);
    EXPECT_FALSE(boxBody->IsSleeping());
}

TEST_F(PhysicsTest, SleeperWakesWhenItsTransformIsSetOrWhenWoken) {
    Floor();
    GameObject* o = Make("Box", {0, 0.5f, 0});
    AddBox(o, {1, 1, 1});
    Rigidbody* rb = AddBody(o);
    ASSERT_LT(SettleAll(), 500);
    // Nothing but the transform is touched here, so the fall that follows shows that setting it is
    // enough to wake the body.
    o->transform().SetPosition({0, 3, 0});
    Steps(10);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_LT(o->transform().position().y, 2.9f);
    ASSERT_LT(SettleAll(), 500);
    rb->WakeUp();
    // No step in between: WakeUp acts at once.
    EXPECT_FALSE(rb->IsSleeping());
}

namespace {
struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    float expectedSpeed;  // after one step of 0.02 s, force (10, 0, 0), no gravity
    bool instant;         // the velocity changes at once
};
class PhysicsForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};
}  // namespace

TEST_P(PhysicsForceModes, ChangeTheVelocityAsTheModeSays) {
    const ForceCase& c = GetParam();
    GameObject* o = Make("Ball", {0, 10, 0});
    AddSphere(o, 0.5f);
    Rigidbody* rb = AddBody(o);
    rb->SetUseGravity(false);
    rb->SetMass(c.mass);
    Steps(1);
    rb->AddForce({10, 0, 0}, c.mode);
    // Impulse and velocity change must show before any step runs. The continuous modes are checked
    // only after one.
    if (c.instant) {
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    }
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    Steps(1);  // a continuous force lasts one step only
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
}

// Force divides by mass and lasts one step: 10 / 2 × 0.02 = 0.1, and 10 / 8 × 0.02 = 0.025.
// Acceleration leaves the mass out: 10 × 0.02 = 0.2. Impulse is 10 / 2 = 5 with no time factor,
// and velocity change is the plain 10.
INSTANTIATE_TEST_SUITE_P(Modes, PhysicsForceModes,
                         ::testing::Values(ForceCase{"ForceMass2", ForceMode::Force, 2, 0.1f, false},
                                           ForceCase{"ForceMass8", ForceMode::Force, 8, 0.025f, false},
                                           ForceCase{"AccelerationIgnoresMass", ForceMode::Acceleration, 8, 0.2f, false},
                                           ForceCase{"Impulse", ForceMode::Impulse, 2, 5, true},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 8, 10, true}),
                         [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DragSlowsByOneOverOnePlusDragTimesStep) {
    GameObject* o = Make("Ball", {0, 10, 0});
    AddSphere(o, 0.5f);
    Rigidbody* rb = AddBody(o);
    rb->SetUseGravity(false);
    rb->SetDrag(2);
    rb->SetVelocity({10, 0, 0});
    Steps(50);
    // Each step divides the speed by 1 + 2 × 0.02 = 1.04, so after 50 steps about 1.41 of the 10
    // is left.
    EXPECT_NEAR(rb->velocity().x, 10 / std::pow(1.04f, 50.0f), 0.01f);
    // Drag 0 keeps the speed.
    rb->SetDrag(0);
    float v = rb->velocity().x;
    Steps(20);
    EXPECT_NEAR(rb->velocity().x, v, 1e-4f);
}

TEST_F(PhysicsTest, CentreOfMassOutsideTheBaseTipsTheBoxOver) {
    Floor();
    // The same box with its centre of mass left alone: it shows that the other one tips because of
    // the shifted centre and nothing else.
    GameObject* upright = Make("Upright", {-3, 0.5f, 0});
    AddBox(upright, {1, 1, 1});
    Rigidbody* a = AddBody(upright);
    GameObject* tipping = Make("Tipping", {3, 0.5f, 0});
    AddBox(tipping, {1, 1, 1});
    Rigidbody* b = AddBody(tipping);
    // The base reaches 0.5 to each side, so this centre lies 0.3 beyond the +x edge.
    b->SetCenterOfMass({0.8f, 0, 0});
    EXPECT_EQ(a->centerOfMass(), Vector3::zero());
    EXPECT_EQ(b->centerOfMass(), Vector3(0.8f, 0, 0));
    Steps(1);
    // Setting it moves nothing by itself (gravity has only just begun to turn it).
    EXPECT_NEAR(tipping->transform().position().x, 3, 0.01f);
    EXPECT_NEAR(tipping->transform().position().y, 0.5f, 0.01f);
    Steps(100);
    EXPECT_LT(TiltDegrees(upright->transform()), 1);
    EXPECT_GT(TiltDegrees(tipping->transform()), 45);
    EXPECT_GT(tipping->transform().position().x, 3.2f);  // over the +x edge
}

TEST_F(PhysicsTest, AutomaticCentreOfMassFollowsTheColliders) {
    GameObject* o = Make("Building", {0, 0, 0});
    o->transform().SetLocalScale({2, 2, 2});
    BoxCollider* box = AddBox(o, {1, 4, 1});
    box->SetCenter({0, 2, 0});
    Rigidbody* rb = AddBody(o);
    // The collider's centre at height 2, times the object's scale of 2, gives 4.
    EXPECT_TRUE(Vector3::Approximately(rb->centerOfMass(), {0, 4, 0}, 1e-4f));  // centre scaled with the object
    rb->SetCenterOfMass({0, 1, 0});
    // A centre that was set comes back as given, without the object's scale.
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, 1, 0));
    rb->ResetCenterOfMass();
    EXPECT_TRUE(Vector3::Approximately(rb->centerOfMass(), {0, 4, 0}, 1e-4f));
}

TEST_F(PhysicsTest, BodyAddedToAStaticColliderTakesItAlongAndLeavesItStaticWhenGone) {
    Floor();
    GameObject* o = Make("Prop", {0, 2, 0}, 8);
    BoxCollider* box = AddBox(o, {1, 1, 1});
    // A collider without a body is static, so it hangs in the air until the body comes.
    Steps(2);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_NEAR(o->transform().position().y, 2, 1e-5f);

    Rigidbody* rb = AddBody(o);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    ASSERT_LT(SettleAll(), 500);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);

    // Destroyed immediately, because the next line expects the collider to have let go of the body
    // already.
    DestroyImmediate(rb);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    o->transform().SetPosition({0, 2, 0});
    Steps(20);
    EXPECT_NEAR(o->transform().position().y, 2, 1e-5f);  // static again: it stays in the air
}

TEST_F(PhysicsTest, SwitchingToKinematicHoldsTheBodyAndBackLetsItFall) {
    GameObject* o = Make("Box", {0, 10, 0});
    AddBox(o, {1, 1, 1});
    Rigidbody* rb = AddBody(o);
    // The body is already falling when it is switched, so holding still means that its motion
    // really stopped.
    Steps(10);
    rb->SetIsKinematic(true);
    // The height to hold is read after one step in the new state.
    Steps(1);
    float y = o->transform().position().y;
    Steps(20);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    rb->SetIsKinematic(false);
    Steps(20);
    EXPECT_LT(o->transform().position().y, y - 0.5f);
}

TEST_F(PhysicsTest, RestingCrowdCostsNothingAndOnlyWhatIsTouchedWakes) {
    Floor();
    std::vector<Rigidbody*> bodies;
    for (int x = 0; x < 15; ++x)
        for (int z = 0; z < 15; ++z) {
            // Unit boxes 2.5 apart leave gaps of 1.5, so neighbours do not touch and one that is
            // pushed a little need not wake the next.
            GameObject* o = Make("F", {2.5f * x, 0.5f, 2.5f * z}, 8);
            AddBox(o, {1, 1, 1});
            bodies.push_back(AddBody(o));
        }
    ASSERT_LT(SettleAll(), 500);
    Steps(15);
    EXPECT_EQ(Stats().bulletBodies, 0u);
    EXPECT_EQ(Stats().movedColliders, 0u);

    // A car down a street between two rows touches nothing; one that clips a box wakes just it.
    GameObject* car = Make("Car", {-3, 0.6f, 1.25f}, 10);
    // Lies along x, the way it drives. With radius 0.3 at z = 1.25 it covers 0.95 to 1.55, while
    // the boxes on either side end at 0.5 and begin at 2.0.
    car->AddComponent<CapsuleCollider>()->SetDirection(0);
    car->GetComponent<CapsuleCollider>()->SetRadius(0.3f);
    AddBody(car, true);
    size_t mostAwake = 0;
    for (int i = 1; i <= 200; ++i) {
        // Ends at x = 37, past the last column at 35, so the car passes the whole street.
        car->transform().SetPosition({-3 + 0.2f * i, 0.6f, 1.25f});
        Steps(1);
        mostAwake = std::max(mostAwake, Stats().awakeBodies);
    }
    EXPECT_EQ(mostAwake, 0u);
    car->transform().SetPosition({-3, 0.6f, 0.6f});  // now it grazes the first box of the row at z = 0
    // Gives the jump back to the start a step of its own, before the slow approach begins.
    Steps(1);
    for (int i = 1; i <= 40; ++i) {
        // Stops at x = -1 with the tip at about 0. At z = 0.6 the car's side reaches in to 0.3,
        // past the box's face at 0.5, and the next box along the row is still more than a length
        // away.
        car->transform().SetPosition({-3 + 0.05f * i, 0.6f, 0.6f});
        Steps(1);
        mostAwake = std::max(mostAwake, Stats().awakeBodies);
    }
    EXPECT_GE(mostAwake, 1u);
    // The maximum was 0 after the first drive, so this counts the second alone: at most 4 of 225
    // bodies may wake.
    EXPECT_LE(mostAwake, 4u);
    ASSERT_LT(SettleAll(), 500);
    Steps(15);
    EXPECT_EQ(Stats().bulletBodies, 0u);
}

TEST_F(PhysicsTest, BodyWithChildCollidersFallsAsOneAndRestsOnAllOfThem) {
    Floor();
    // A bench: a plank on the root, two legs on children.
    GameObject* root = Make("Bench", {0, 3, 0});
    AddBox(root, {3, 0.2f, 1})->SetCenter({0, 1, 0});
    Rigidbody* rb = AddBody(root);
    // Positions are in world space even with a parent: 3.45 is 0.45 above the root, so each leg
    // runs from the root's height up to the plank's underside. The legs join the body although
    // they are added after it.
    for (float x : {-1.3f, 1.3f}) AddBox(Make("Leg", {x, 3.45f, 0}, 0, &root->transform()), {0.2f, 0.9f, 1});
    ASSERT_LT(SettleAll(), 500);
    EXPECT_TRUE(rb->IsSleeping());
    // Legs 0.9 high under a plank centred 1 above the root: the root ends 0.45 - 0.45 = 0 above
    // the floor (legs' centres at 0.45), level.
    EXPECT_NEAR(root->transform().position().y, 0, 0.03f);
    EXPECT_LT(TiltDegrees(root->transform()), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.3f, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers, hit));
    EXPECT_NEAR(hit.point.y, 1.1f, 0.03f);  // the plank's top
    // Passes at height 0.5, below the plank's underside at 0.9, so only a leg can stop it.
    ASSERT_TRUE(Physics::Raycast({1.3f, 0.5f, 2}, {0, 0, -1}, 10, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Leg");
    // The collider belongs to the child, but the body reported is the one on the root.
    EXPECT_EQ(hit.rigidbody(), rb);
}

TEST_F(PhysicsTest, BodyWithoutCollidersStillFallsAndStopsWhenItsColliderComes) {
    Floor();
    GameObject* o = Make("Bare", {0, 5, 0});
    Rigidbody* rb = AddBody(o);
    Steps(10);
    EXPECT_LT(o->transform().position().y, 4.9f);
    EXPECT_LT(rb->velocity().y, -1);
    // Put back above the floor before the sphere is added, because until then nothing could stop
    // the fall.
    o->transform().SetPosition({0, 2, 0});
    AddSphere(o, 0.5f);
    ASSERT_LT(SettleAll(), 500);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.03f);
}
