/*
 * Checks rays, planes, boxes and rectangles against cases small enough to work out by hand. Tables
 * of named cases cover hits, misses and borders, and the remaining checks follow a shape through a
 * few changes. Borders get special attention, because the shapes differ in whether an edge counts
 * as inside.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"

namespace {

using engine::Bounds;
using engine::Plane;
using engine::Ray;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using mathtest::Near;

TEST(Ray, NormalisesDirection) {
    // The direction of length 10 is cut to length 1, so 2.5 in GetPoint is a distance and not a
    // multiple of the given vector.
    Ray r(Vector3(1, 0, 0), Vector3(0, 0, 10));
    EXPECT_EQ(r.direction, Vector3::forward());
    EXPECT_TRUE(Near(r.GetPoint(2.5f), Vector3(1, 0, 2.5f)));
}

TEST(Plane, Raycast) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        bool hit;
        float enter;
    };
    // The expected enter is the signed distance along the ray, even for a miss: -5 when the plane
    // lies 5 behind the origin, 0 when the ray is parallel. Only a value above 0 is a hit, so
    // starting on the plane is none.
    const Case cases[] = {
        {"straight down", {0, 5, 0}, {0, -1, 0}, true, 5.0f},
        {"slanted", {0, 5, 0}, {1, -1, 0}, true, 5.0f * std::sqrt(2.0f)},
        {"from below", {0, -3, 0}, {0, 1, 0}, true, 3.0f},
        {"pointing away", {0, 5, 0}, {0, 1, 0}, false, -5.0f},
        {"away from below", {2, -3, 1}, {0, -1, 0}, false, -3.0f},
        {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0.0f},
        {"origin on plane", {4, 0, 4}, {0, -1, 0}, false, 0.0f},
    };
    Plane ground(Vector3::up(), Vector3::zero());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Differs from every expected result, so a Raycast that leaves it unset on a miss is
        // noticed.
        float enter = 123.0f;
        EXPECT_EQ(ground.Raycast(Ray(c.origin, c.direction), enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
    }
    // Offset, tilted plane: hit point lies on it.
    Plane tilted(Vector3(1, 1, 0), Vector3(0, 2, 0));
    Ray ray(Vector3(0, 10, 0), Vector3(0.2f, -1, 0.1f));
    float enter;
    // ASSERT, because enter has no value of its own to fall back on.
    ASSERT_TRUE(tilted.Raycast(ray, enter));
    EXPECT_NEAR(tilted.GetDistanceToPoint(ray.GetPoint(enter)), 0.0f, 1e-5f);
}

TEST(Plane, SidesDistancesAndClosestPoint) {
    // The order of the points sets the side the normal faces. Swapping the last two would turn it
    // down.
    Plane p(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));  // normal up
    EXPECT_TRUE(Near(p.normal, Vector3::up()));
    Plane raised(Vector3(0, 2, 0), -1.0f);  // y = 1: the normal is normalised, the distance kept
    EXPECT_TRUE(Near(raised.normal, Vector3::up()));
    // The distance is y - 1 here: 4 - 1 = 3, and below -1 - 1 = -2.
    EXPECT_FLOAT_EQ(raised.GetDistanceToPoint(Vector3(5, 4, 5)), 3.0f);
    EXPECT_FLOAT_EQ(raised.GetDistanceToPoint(Vector3(5, -1, 5)), -2.0f);
    EXPECT_TRUE(raised.GetSide(Vector3(0, 1.5f, 0)));
    // A point on the plane does not count as on the positive side.
    EXPECT_FALSE(raised.GetSide(Vector3(0, 1.0f, 0)));
    EXPECT_TRUE(Near(raised.ClosestPointOnPlane(Vector3(3, 7, -2)), Vector3(3, 1, -2)));
    // Flipped, the normal points down, so the origin below y = 1 is now on the positive side.
    EXPECT_TRUE(raised.flipped().GetSide(Vector3(0, 0, 0)));
}

TEST(Bounds, IntersectRay) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        bool hit;
        float distance;
    };
    // The box is given by its full size of 2 and so reaches from -1 to 1. A ray from x = -5 meets
    // it after 4. The last ray is already at z = 8 when it gets to x = -1.
    const Case cases[] = {
        {"head on", {-5, 0, 0}, {1, 0, 0}, true, 4.0f},
        {"from inside", {0.5f, 0, 0}, {0, 0, 1}, true, 0.0f},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, false, 0.0f},
        {"parallel outside", {-5, 3, 0}, {1, 0, 0}, false, 0.0f},
        {"diagonal to corner edge", {-5, -5, 0}, {1, 1, 0}, true, 4.0f * std::sqrt(2.0f)},
        {"grazing a face", {-5, 1, 0}, {1, 0, 0}, true, 4.0f},
        {"misses past", {-5, 0, 0}, {1, 0, 2}, false, 0.0f},
    };
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float d = -1.0f;
        EXPECT_EQ(b.IntersectRay(Ray(c.origin, c.direction), d), c.hit);
        // The distance is compared only for a hit.
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-4f);
        }
    }
}

TEST(Bounds, EncapsulateContainsAndDistance) {
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Contains(Vector3(1, 1, 1)));  // faces count
    EXPECT_FALSE(b.Contains(Vector3(1.01f, 0, 0)));
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    // Growing the box moves its centre: x now runs from -1 to 3, so the middle is 1.
    EXPECT_EQ(b.center, Vector3(1, 0, 0));
    b.Encapsulate(Bounds(Vector3(0, 5, 0), Vector3(1, 1, 1)));
    EXPECT_EQ(b.max(), Vector3(3, 5.5f, 1));
    // This box starts at x = 3, just where b ends. The next one starts at 4.
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(4, 0, 0), Vector3(2, 2, 2))));  // touching
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(5, 0, 0), Vector3(2, 2, 2))));
    EXPECT_EQ(b.ClosestPoint(Vector3(0, 0, 0)), Vector3(0, 0, 0));
    EXPECT_EQ(b.ClosestPoint(Vector3(10, 0, -3)), Vector3(3, 0, -1));
    // The point is 3 beyond the box in x and 4 in z, and y lies within it.
    EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(6, 0, -5)), 9.0f + 16.0f);
    EXPECT_EQ(b.SqrDistance(Vector3(2, 2, 0)), 0.0f);
}

TEST(Rect, ContainsIncludesMinEdgesOnly) {
    // Lower edges belong to the rectangle and upper ones do not, so a point on the border of two
    // adjoining rectangles is in only one of them.
    Rect r(0, 0, 10, 5);
    struct Case {
        Vector2 p;
        bool inside;
    };
    const Case cases[] = {{{0, 0}, true},      {{5, 2}, true},      {{9.999f, 4.999f}, true}, {{10, 2}, false},
                          {{5, 5}, false},     {{-0.001f, 1}, false}, {{10, 5}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p));
        EXPECT_EQ(r.Contains(c.p), c.inside);
    }
    // The z value is ignored.
    EXPECT_TRUE(r.Contains(Vector3(1, 1, 99)));
    // Takes two corners, whereas the constructor takes a corner and a size: 6 - 2 = 4 wide and 10
    // - 4 = 6 high.
    EXPECT_EQ(Rect::MinMaxRect(2, 4, 6, 10), Rect(2, 4, 4, 6));
    EXPECT_EQ(Rect::MinMaxRect(2, 4, 6, 10).center(), Vector2(4, 7));
    EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));  // touching edges
    Rect s = r;
    // Moves the left edge alone. The right edge stays at 10, so the width shrinks to 6.
    s.SetXMin(4);
    EXPECT_EQ(s, Rect(4, 0, 6, 5));
}

}  // namespace
