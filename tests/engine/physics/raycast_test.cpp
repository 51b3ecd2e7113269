#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST_F(PhysicsTest, RaycastReturnsTheNearestHitWithinItsLengthOnItsLayers) {
    GameObject* near = Make("Near", {5, 0, 0}, 8);
    AddBox(near, {1, 1, 1});
    GameObject* far = Make("Far", {10, 0, 0}, 10);
    AddBox(far, {1, 1, 1});
    AddBox(Make("Farther", {15, 0, 0}, 10), {1, 1, 1});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {2, 0, 0}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.transform(), &near->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    ExpectNear(hit.point, {4.5f, 0, 0});
    ExpectNear(hit.normal, {-1, 0, 0});

    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 4.4f, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 4.5f, Physics::AllLayers, hit));

    // Without layer 8 the ray goes on to the next box.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, ~(1 << 8), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Far");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, 1 << 6, hit));
    // The other way there is nothing.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}, Mathf::Infinity, Physics::AllLayers, hit));
}

TEST_F(PhysicsTest, RaycastFindsNearHitsAcrossManyCellsAndBigColliders) {
    Floor(500);  // big: kept off the grid
    // A row of posts far along the diagonal; the ray crosses dozens of cells to reach them.
    for (int i = 0; i < 10; ++i) AddBox(Make("Post" + std::to_string(i), {100.0f + 10 * i, 1, 100.0f + 10 * i}), {1, 2, 1});
    RaycastHit hit;
    Vector3 dir = Vector3(1, 0, 1).normalized();
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, dir, 1000, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Post0");
    EXPECT_NEAR(hit.distance, 99.5f * std::sqrt(2.0f), 1e-3f);
    ASSERT_TRUE(Physics::Raycast({3, 20, 7}, {0, -1, 0}, 1000, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Floor");
    EXPECT_NEAR(hit.distance, 20, 1e-4f);
    ExpectNear(hit.normal, {0, 1, 0});
}

TEST_F(PhysicsTest, RaycastIgnoresTriggersUnlessAskedAndCollidersItStartsIn) {
    AddSphere(Make("Trigger", {3, 0, 0}), 1, true);
    AddBox(Make("Wall", {6, 0, 0}), {1, 4, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Wall");
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject().name, "Trigger");
    EXPECT_NEAR(hit.distance, 2, 1e-5f);
    // From inside the wall: the wall is not hit.
    EXPECT_FALSE(Physics::Raycast({6, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
    // A disabled collider is not there.
    GameObject* wall = nullptr;
    for (GameObject* o : engine.AllObjects())
        if (o->name == "Wall") wall = o;
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
}

namespace {
struct ShapeRay {
    const char* name;
    int shape;  // 0 sphere, 1 box, 2 capsule
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
    int capsuleDirection;
    Vector3 origin, direction;
    float distance;  // < 0: no hit
    Vector3 normal;
};
class PhysicsShapeRays : public PhysicsTest, public ::testing::WithParamInterface<ShapeRay> {};
}  // namespace

TEST_P(PhysicsShapeRays, HitsTheScaledRotatedSurface) {
    const ShapeRay& c = GetParam();
    GameObject* o = Make("O", c.position);
    o->transform().SetRotation(Quaternion::Euler(c.euler));
    o->transform().SetLocalScale(c.scale);
    if (c.shape == 0) AddSphere(o, 0.5f);
    if (c.shape == 1) AddBox(o, {1, 1, 1});
    if (c.shape == 2) o->AddComponent<CapsuleCollider>()->SetDirection(c.capsuleDirection);  // r 0.5, h 2
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.direction, 100, Physics::AllLayers, hit);
    if (c.distance < 0) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    ExpectNear(hit.normal, c.normal);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsShapeRays,
    ::testing::Values(
        // A sphere scales by its largest scale component.
        ShapeRay{"SphereScaled", 0, {0, 0, 0}, {0, 0, 0}, {1, 3, 1}, 1, {-5, 0, 0}, {1, 0, 0}, 3.5f, {-1, 0, 0}},
        ShapeRay{"SphereMissedBeside", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1, {-5, 0.6f, 0}, {1, 0, 0}, -1, {}},
        // A box turned 45 degrees about y shows its edge: half-diagonal sqrt(2)/2 * 2 (scaled by 2).
        // A box turned 45 degrees about y (scaled to half size 1) shows an edge at x = -sqrt(2);
        // just beside it the ray meets the face whose outward normal is (-1, 0, 1).
        ShapeRay{"BoxTurned", 1, {0, 0, 0}, {0, 45, 0}, {2, 2, 2}, 1, {-5, 0, 0.1f}, {1, 0, 0},
                 5 - std::sqrt(2.0f) + 0.1f, Vector3(-1, 0, 1).normalized()},
        ShapeRay{"BoxFromAbove", 1, {0, 1, 0}, {0, 0, 0}, {4, 2, 4}, 1, {1, 10, 1}, {0, -1, 0}, 8, {0, 1, 0}},
        // Capsule along y: the side, then a cap from above; along x: the cap from the side.
        ShapeRay{"CapsuleSide", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1, {-5, 0.4f, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        ShapeRay{"CapsuleCapFromAbove", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1, {0, 5, 0}, {0, -1, 0}, 4, {0, 1, 0}},
        ShapeRay{"CapsuleAlongXCap", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, {-5, 0, 0}, {1, 0, 0}, 4, {-1, 0, 0}},
        // Height scales along the axis, radius by the larger of the other two.
        ShapeRay{"CapsuleScaled", 2, {0, 0, 0}, {0, 0, 0}, {2, 3, 1}, 1, {0, 10, 0}, {0, -1, 0}, 7, {0, 1, 0}},
        ShapeRay{"CapsuleScaledSide", 2, {0, 0, 0}, {0, 0, 0}, {2, 3, 1}, 1, {0, 0, -5}, {0, 0, 1}, 4, {0, 0, -1}},
        ShapeRay{"CapsuleTiltedMissesAbove", 2, {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, 1, {-5, 0.6f, 0}, {1, 0, 0}, -1, {}}),
    [](const ::testing::TestParamInfo<ShapeRay>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaycastSeesBodiesWhereThePhysicsStepLeftThem) {
    Floor();
    GameObject* box = Make("Box", {0, 5, 0});
    AddBox(box, {1, 1, 1});
    AddBody(box);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, Physics::AllLayers, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    Steps(150);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Box");
    EXPECT_EQ(hit.rigidbody(), box->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 9, 0.05f);
}
