// A body whose shape changes to another of the same kind (food shrinking as it is eaten) moves
// exactly as one given a brand-new shape of that size: the same contacts, the same margins, the
// same mass properties, to the last bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/backend/bullet/BulletDynamics.h"

using namespace engine;
using namespace engine::bullet;

namespace {

struct ResizeCase {
    const char* what;
    ShapePart before, after;
};

ShapePart Box(const Vector3& half, const Vector3& at = Vector3::zero()) {
    ShapePart p;
    p.type = ShapeType::Box;
    p.halfExtents = half;
    p.position = at;
    return p;
}

ShapePart Ball(float radius, const Vector3& at = Vector3::zero()) {
    ShapePart p;
    p.type = ShapeType::Sphere;
    p.radius = radius;
    p.position = at;
    return p;
}

struct Trace {
    std::vector<float> values;
    void Add(const Vector3& v) { values.insert(values.end(), {v.x, v.y, v.z}); }
    void Add(const Quaternion& q) { values.insert(values.end(), {q.x, q.y, q.z, q.w}); }
    // The body's pose and velocity after a step.
    void AddMotion(const Dynamics& world, Body* body) {
        Vector3 p;
        Quaternion q;
        world.GetPose(body, p, q);
        Add(p);
        Add(q);
        Add(world.LinearVelocity(body));
    }
};

// A static floor, 40 x 40 m, its top at y = 0.
Body* AddFloor(Dynamics& world) {
    Body* floor = world.CreateBody(BodyType::Static);
    ShapePart ground = Box({20, 0.5f, 20});
    world.SetShape(floor, &ground, 1);
    world.SetFilter(floor, 1, 1);
    world.SetPose(floor, {0, -0.5f, 0}, Quaternion::identity());
    world.AddToWorld(floor);
    return floor;
}

// A tilted body falls on a floor, changes shape after a few steps, then tumbles and settles.
// `fresh`: the new shape is built from nothing (by way of an empty body) instead of resized.
Trace Simulate(const ResizeCase& c, bool fresh) {
    Dynamics world(Vector3(0, -9.81f, 0));
    Body* floor = AddFloor(world);

    Body* body = world.CreateBody(BodyType::Dynamic);
    world.SetMass(body, 4000);
    world.SetFilter(body, 1, 1);
    world.SetShape(body, &c.before, 1);
    world.AddToWorld(body);
    world.SetPose(body, {0.2f, 1.2f, -0.1f}, Quaternion::Euler(Vector3(20, 35, 10)));
    world.SetLinearVelocity(body, {1.5f, 0, 0.5f});

    Trace t;
    for (int i = 0; i < 120; ++i) {
        if (i == 15) {
            if (fresh) world.SetShape(body, nullptr, 0);
            world.SetShape(body, &c.after, 1);
        }
        world.Step(0.02f);
        t.AddMotion(world, body);
        t.Add(world.AngularVelocity(body));
    }
    world.DestroyBody(body);
    world.DestroyBody(floor);
    return t;
}

}  // namespace

TEST(DynamicsShape, AResizedPartMovesExactlyAsANewOne) {
    const ResizeCase cases[] = {
        {"box about its centre", Box({0.5f, 0.6f, 0.4f}), Box({0.45f, 0.52f, 0.37f})},
        {"box off the centre of mass", Box({0.5f, 0.6f, 0.4f}, {0, 0.2f, 0}), Box({0.4f, 0.5f, 0.3f}, {0, 0.15f, 0})},
        {"thin box (margin below the default)", Box({0.5f, 0.06f, 0.4f}), Box({0.45f, 0.03f, 0.35f})},
        {"ball about its centre", Ball(0.5f), Ball(0.41f)},
        {"ball off the centre of mass", Ball(0.5f, {0.1f, 0.2f, 0}), Ball(0.35f, {0.05f, 0.1f, 0})},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Trace resized = Simulate(c, false), rebuilt = Simulate(c, true);
        ASSERT_EQ(resized.values.size(), rebuilt.values.size());
        // Bit for bit: a float compare would let a sign of zero or a rounding through.
        EXPECT_EQ(std::memcmp(resized.values.data(), rebuilt.values.data(), resized.values.size() * sizeof(float)), 0);
        // The change mattered: the shapes differ, so the run differs from one that kept the old shape.
        ResizeCase same{c.what, c.before, c.before};
        EXPECT_NE(Simulate(same, false).values, resized.values);
    }
}

// A new mass that comes with a new shape is worked in once, with the shape: the body then moves
// exactly as one whose mass was worked in on its own first, a force already applied included
// (a mass past the solver's range changes the scale forces are given in).
TEST(DynamicsShape, AMassChangedWithTheShapeMovesAsOneChangedAlone) {
    for (float mass : {6000.0f, 2.0e9f}) {
        SCOPED_TRACE(mass);
        std::vector<float> runs[2];
        for (bool together : {false, true}) {
            Dynamics world(Vector3(0, -9.81f, 0));
            Body* floor = AddFloor(world);
            Body* body = world.CreateBody(BodyType::Dynamic);
            ShapePart before = Box({0.5f, 0.6f, 0.4f}, {0, 0.2f, 0}), after = Box({0.4f, 0.5f, 0.3f}, {0, 0.1f, 0});
            world.SetMass(body, 4000);
            world.SetFilter(body, 1, 1);
            world.SetShape(body, &before, 1);
            world.AddToWorld(body);
            world.SetPose(body, {0, 1, 0}, Quaternion::Euler(Vector3(10, 20, 5)));
            Trace t;
            for (int i = 0; i < 80; ++i) {
                if (i == 10) {
                    world.ApplyCentralForce(body, {4000.0f * 30, 0, 0});
                    world.SetMass(body, mass, together);
                    world.SetGravityEnabled(body, true);
                    world.SetShape(body, &after, 1);
                }
                world.Step(0.02f);
                t.AddMotion(world, body);
            }
            runs[together] = t.values;
            world.DestroyBody(body);
            world.DestroyBody(floor);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
    }
}
