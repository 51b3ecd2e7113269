/*
 * Checks the two-, three- and four-component vectors: normalising, comparison, angles, products,
 * movement, conversions and damping. The tests are independent, and their inputs are mostly small
 * whole numbers whose results can be verified by hand. Exact equality is used where no rounding is
 * expected or where a special value such as zero must be returned, and Near where square roots or
 * divisions take part. Zero vectors appear in several tests, since a division by their length
 * would otherwise yield NaN.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "MathTestSupport.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using mathtest::Near;

TEST(Vector, NormalizedOfTinyVectorsIsZero) {
    struct Case {
        float length;
        bool zero;
    };
    // The cut-off lies between 1e-5 and 1.2e-5, and a length of 1e-5 itself still counts as zero.
    const Case cases[] = {{0.0f, true}, {1e-7f, true}, {1e-6f, true}, {1e-5f, true}, {1.2e-5f, false}, {3.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Along an axis, so that the length is exactly c.length.
        Vector3 v3(0.0f, c.length, 0.0f);
        Vector2 v2(c.length, 0.0f);
        Vector4 v4(0.0f, 0.0f, 0.0f, c.length);
        if (c.zero) {
            EXPECT_EQ(v3.normalized(), Vector3::zero());
            EXPECT_EQ(v2.normalized(), Vector2::zero());
            EXPECT_EQ(v4.normalized(), Vector4::zero());
        } else {
            EXPECT_TRUE(Near(v3.normalized(), Vector3::up()));
            EXPECT_TRUE(Near(v2.normalized(), Vector2::right()));
            EXPECT_TRUE(Vector4::Approximately(v4.normalized(), Vector4(0, 0, 0, 1)));
        }
    }
    Vector3 v(1e-6f, 0.0f, 0.0f);
    // The in-place form has to follow the same cut-off as normalized().
    v.Normalize();
    EXPECT_EQ(v, Vector3::zero());
    // The length is 5e-5, above the cut-off, so this short vector keeps its direction: 3/5 and
    // 4/5.
    EXPECT_TRUE(Near(Vector3(3e-5f, 0.0f, 4e-5f).normalized(), Vector3(0.6f, 0.0f, 0.8f)));
}

TEST(Vector, EqualityIsExactAndApproximatelyHasTolerance) {
    Vector3 a(1.0f, 2.0f, 3.0f);
    // Floats near 3 are about 2.4e-7 apart, so adding 1e-6 really changes z.
    Vector3 b(1.0f, 2.0f, 3.0f + 1e-6f);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Vector3::Approximately(a, b));
    EXPECT_FALSE(Vector3::Approximately(a, Vector3(1.0f, 2.0f, 3.001f)));
}

TEST(Vector, AnglesInDegrees) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(1, 1, 0)), 45.0f);
    // A zero vector has no direction; the angle is defined as 0.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::right()), 0.0f);
    // Small angles stay accurate.
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(1, 0.001f, 0)), 0.0572958f, 1e-5f);
    // The sign follows the axis: about up, a turn from forward to right is positive, the same
    // sense as a positive yaw.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);
    // In 2D, counterclockwise is positive, so swapping the arguments flips the sign.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2(1, 0), Vector2(-1, 1)), 135.0f);
}

TEST(Vector, CrossFollowsLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    // (x, y) becomes (-y, x), a quarter turn counterclockwise.
    EXPECT_EQ(Vector2::Perpendicular(Vector2(2, 1)), Vector2(-1, 2));
}

TEST(Vector, ProjectReflectAndMove) {
    Vector3 v(3, 4, 5);
    // The target need not be unit length: 8 / 4 = 2 times (0, 2, 0) gives (0, 4, 0).
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3(0, 2, 0)), Vector3(0, 4, 0)));
    EXPECT_EQ(Vector3::Project(v, Vector3::zero()), Vector3::zero());
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::up()), Vector3(3, 0, 5)));
    // v - 2 * dot * n with a dot of -1 adds 2 to y, turning -1 into 1.
    EXPECT_TRUE(Near(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0)));
    EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero(), Vector3(10, 0, 0), 3), Vector3(3, 0, 0)));
    // The target is about 1.41 away, less than the step, so it is returned exactly.
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(1, 1, 0), 3), Vector3(1, 1, 0));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2), Vector3(0, 0, 2)));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::Lerp(Vector3::zero(), Vector3::one(), 2.0f), Vector3::one());
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero(), Vector3::one(), 2.0f), Vector3(2, 2, 2));
    EXPECT_EQ(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12));
    EXPECT_EQ(Vector3::Min(Vector3(1, 5, 3), Vector3(2, 3, 4)), Vector3(1, 3, 3));
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
}

TEST(Vector, ConversionsAndIndexing) {
    // Vector2 converts implicitly here, with z filled as 0.
    Vector3 fromV2 = Vector2(1, 2);
    EXPECT_EQ(fromV2, Vector3(1, 2, 0));
    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1.0f), Vector4(1, 2, 3, 1));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)).w, 0.0f);
    Vector3 v(1, 2, 3);
    // Indexing yields a reference, so the write reaches z; index 3 is past the end and throws.
    v[2] = 7;
    EXPECT_EQ(v.z, 7.0f);
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_EQ(-v * 2.0f, Vector3(-2, -4, -14));
}

TEST(Vector, SmoothDampReachesTarget) {
    Vector3 velocity;
    Vector3 p;
    // velocity carries over between calls; 300 steps make 5 s, 25 times the smoothing time.
    for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, Vector3(3, 0, 4), velocity, 0.2f, 1.0f / 60.0f);
    EXPECT_TRUE(Near(p, Vector3(3, 0, 4), 1e-3f));
}

}  // namespace
