#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/math/Quaternion.h"
#include "engine/physics/Shapes.h"

using namespace engine;
using namespace engine::physics;

namespace {

// Turns the three unit axes by Euler angles in degrees and leaves centre and sizes alone. The
// shape comes in by value, so a builder can hand over its own and return the result.
WorldShape Oriented(WorldShape s, const Vector3& euler) {
    Quaternion q = Quaternion::Euler(euler);
    s.axes[0] = q * Vector3::right();
    s.axes[1] = q * Vector3::up();
    s.axes[2] = q * Vector3::forward();
    return s;
}
WorldShape Sphere(const Vector3& c, float r) {
    WorldShape s;
    s.kind = ShapeKind::Sphere;
    s.center = c;
    s.radius = r;
    return s;
}
WorldShape Box(const Vector3& c, const Vector3& half, const Vector3& euler = Vector3::zero()) {
    WorldShape s;
    s.kind = ShapeKind::Box;
    s.center = c;
    s.halfExtents = half;
    return Oriented(s, euler);
}
WorldShape Capsule(const Vector3& c, float r, float halfHeight, int axis, const Vector3& euler = Vector3::zero()) {
    WorldShape s;
    s.kind = ShapeKind::Capsule;
    s.center = c;
    s.radius = r;
    s.halfHeight = halfHeight;
    s.axis = axis;
    return Oriented(s, euler);
}

// name becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
struct OverlapCase {
    const char* name;
    WorldShape a, b;
    bool overlap;
};
class PhysicsShapeOverlap : public ::testing::TestWithParam<OverlapCase> {};

}  // namespace

TEST_P(PhysicsShapeOverlap, MatchesTheGeometryBothWaysRound) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(Overlap(c.a, c.b), c.overlap);
    EXPECT_EQ(Overlap(c.b, c.a), c.overlap);
    // Whatever overlaps also has overlapping bounds.
    if (c.overlap) {
        EXPECT_TRUE(c.a.Bounds().Overlaps(c.b.Bounds()));
    }
}

// Contact counts as overlap: two unit spheres at distance 2 give true. The turned boxes need 1 +
// 1.707 = 2.707 between centres along the xy diagonal; (1.95, 1.95) gives 2.758 and is apart,
// (1.6, 1.6) gives 2.263 and meets. Crossed edges reach 1.414 each in y, so they part beyond
// 2.828.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PhysicsShapeOverlap,
    ::testing::Values(
        OverlapCase{"SpheresTouching", Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1), true},
        OverlapCase{"SpheresApart", Sphere({0, 0, 0}, 1), Sphere({2.01f, 0, 0}, 1), false},
        // Bounds overlap at the corner, the shapes do not.
        OverlapCase{"SphereNearBoxCorner", Sphere({1.6f, 1.6f, 0}, 0.8f), Box({0, 0, 0}, {1, 1, 1}), false},
        OverlapCase{"SphereOnBoxFace", Sphere({1.7f, 0.9f, 0.9f}, 0.75f), Box({0, 0, 0}, {1, 1, 1}), true},
        OverlapCase{"SphereAndTurnedBox", Sphere({1.3f, 0, 0}, 0.1f), Box({0, 0, 0}, {1, 1, 1}, {0, 45, 0}), true},
        OverlapCase{"SphereOnCapsuleCap", Sphere({0, 1.95f, 0}, 0.5f), Capsule({0, 0, 0}, 0.5f, 1, 1), true},
        OverlapCase{"SphereAboveCapsuleCap", Sphere({0, 2.6f, 0}, 0.5f), Capsule({0, 0, 0}, 0.5f, 1, 1), false},
        // Turned boxes apart along a face axis of one of them.
        OverlapCase{"TurnedBoxesApart", Box({0, 0, 0}, {1, 1, 1}, {45, 0, 0}),
                    Box({1.95f, 1.95f, 0}, {1, 1, 1}, {0, 0, 45}), false},
        OverlapCase{"TurnedBoxesTouching", Box({0, 0, 0}, {1, 1, 1}, {45, 0, 0}),
                    Box({1.6f, 1.6f, 0}, {1, 1, 1}, {0, 0, 45}), true},
        // Crossed edges (along x below, along z above): only the edge-edge axis y separates them.
        OverlapCase{"CrossedEdgesApart", Box({0, 0, 0}, {1, 1, 1}, {45, 0, 0}), Box({0, 2.9f, 0}, {1, 1, 1}, {0, 0, 45}),
                    false},
        OverlapCase{"CrossedEdgesTouching", Box({0, 0, 0}, {1, 1, 1}, {45, 0, 0}),
                    Box({0, 2.75f, 0}, {1, 1, 1}, {0, 0, 45}), true},
        OverlapCase{"BoxInsideBox", Box({0, 0, 0}, {5, 5, 5}), Box({1, 1, 1}, {0.1f, 0.1f, 0.1f}, {10, 20, 30}), true},
        OverlapCase{"CapsuleAlongBoxFace", Capsule({0, 1.45f, 0}, 0.5f, 3, 0), Box({0, 0, 0}, {1, 1, 1}), true},
        OverlapCase{"CapsuleParallelAbove", Capsule({0, 1.55f, 0}, 0.5f, 3, 0), Box({0, 0, 0}, {1, 1, 1}), false},
        // A tilted capsule passing by a box corner: bounds overlap, shapes not.
        OverlapCase{"CapsulePastBoxCorner", Capsule({1.9f, 0, 1.2f}, 0.3f, 2, 1, {0, 0, 30}), Box({0, 0, 0}, {1, 1, 1}),
                    false},
        OverlapCase{"CapsuleThroughBox", Capsule({0, 0, 0}, 0.1f, 5, 2), Box({0, 0, 0}, {1, 1, 1}, {0, 30, 0}), true},
        OverlapCase{"CapsulesCrossing", Capsule({0, 0, 0}, 0.2f, 2, 0), Capsule({0, 0.35f, 0}, 0.2f, 2, 2), true},
        OverlapCase{"CapsulesParallelApart", Capsule({0, 0, 0}, 0.2f, 2, 0), Capsule({1, 0.41f, 0}, 0.2f, 2, 0), false},
        OverlapCase{"CapsulesEndToEnd", Capsule({0, 0, 0}, 0.5f, 1, 1), Capsule({0, 2.9f, 0}, 0.5f, 1, 1), true}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST(PhysicsShapes, MarginWidensTheTest) {
    WorldShape a = Box({0, 0, 0}, {1, 1, 1}), b = Capsule({0, 1.52f, 0}, 0.5f, 1, 0);
    EXPECT_FALSE(Overlap(a, b));
    // The capsule's underside is at 1.52 - 0.5 = 1.02, a gap of 0.02 that a margin of 0.03 closes.
    EXPECT_TRUE(Overlap(a, b, 0.03f));
    // The turned box reaches 1.414 in x and the other starts at 1.5, so the margin has to exceed
    // 0.086.
    EXPECT_FALSE(Overlap(Box({0, 0, 0}, {1, 1, 1}, {0, 0, 45}), Box({2.5f, 0, 0}, {1, 1, 1}), 0.05f));
    EXPECT_TRUE(Overlap(Box({0, 0, 0}, {1, 1, 1}, {0, 0, 45}), Box({2.5f, 0, 0}, {1, 1, 1}), 0.1f));
}

TEST(PhysicsShapes, DistanceHelpers) {
    EXPECT_NEAR(SqDistSegmentSegment({0, 0, 0}, {2, 0, 0}, {1, 1, -1}, {1, 1, 1}), 1, 1e-6f);
    // Parallel segments, overlapping in x.
    EXPECT_NEAR(SqDistSegmentSegment({0, 0, 0}, {2, 0, 0}, {1, 0, 3}, {5, 0, 3}), 9, 1e-5f);
    // A point segment.
    EXPECT_NEAR(SqDistSegmentSegment({0, 0, 0}, {0, 0, 0}, {-1, 2, 0}, {1, 2, 0}), 4, 1e-6f);
    WorldShape box = Box({0, 0, 0}, {1, 2, 3}, {0, 90, 0});  // x and z swapped in the world
    // The results are squared. The turned box reaches 3 in x, 2 in y and 1 in z, so x = 4 is 1
    // away.
    EXPECT_NEAR(SqDistPointBox({4, 0, 0}, box), 1, 1e-5f);
    EXPECT_NEAR(SqDistSegmentBox({-5, 4, 0}, {5, 4, 0}, box), 4, 1e-4f);
    EXPECT_NEAR(SqDistSegmentBox({5, 5, 0}, {5, 6, 0}, box), 4 + 9, 1e-4f);
    // A segment through the box gives exactly zero, hence no tolerance.
    EXPECT_EQ(SqDistSegmentBox({-9, 0, 0}, {9, 0, 0}, box), 0);
}

// Box against capsule decides most pairs without the distance search: it must still answer exactly
// as the search does, above all for capsules that just touch or just miss (what a trigger sees).
TEST(PhysicsShapes, BoxCapsuleOverlapAgreesWithTheSegmentDistance) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto in = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    int touching = 0, apart = 0;
    for (int i = 0; i < 4000; ++i) {
        WorldShape box = Box({in(-3, 3), in(-1, 1), in(-3, 3)}, {in(0.1f, 2), in(0.1f, 2), in(0.1f, 2)},
                             {in(0, 360), in(0, 360), in(0, 360)});
        WorldShape cap = Capsule({in(-5, 5), in(-3, 3), in(-5, 5)}, in(0.05f, 1), in(0, 2), i % 3,
                                 {in(0, 360), in(0, 360), in(0, 360)});
        const float d2 = SqDistSegmentBox(cap.SegmentStart(), cap.SegmentEnd(), box);
        // Every other case sits right on the edge: the radius is the distance itself, give or take an ulp.
        if (i % 2 && d2 > 0) cap.radius = std::nextafter(std::sqrt(d2), i % 4 == 1 ? 0.0f : 10.0f);
        for (float margin : {0.0f, 0.02f, -0.01f}) {
            const float reach = cap.radius + margin;
            const bool expected = reach >= 0 && d2 <= reach * reach;
            ASSERT_EQ(Overlap(box, cap, margin), expected) << "case " << i << " margin " << margin;
            ASSERT_EQ(Overlap(cap, box, margin), expected) << "case " << i << " margin " << margin;
            (expected ? touching : apart)++;
        }
    }
    // Both answers came up often, so both paths were taken.
    EXPECT_GT(touching, 1000);
    EXPECT_GT(apart, 1000);
}
