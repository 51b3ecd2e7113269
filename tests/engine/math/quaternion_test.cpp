/*
 * Checks quaternion rotations against directions and angles that can be worked out by hand. The
 * early tests settle the conventions, namely turn direction, Euler order and composition order,
 * and later tests build their expected values with Euler and so depend on them. Results are mostly
 * compared as rotations or by the vectors they produce, because q and -q describe the same
 * rotation and their components may differ. Degenerate inputs such as zero axes, opposite
 * directions and gimbal lock have cases of their own, since each needs a defined answer where the
 * general formula breaks down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using mathtest::Near;
using mathtest::Norm;
using mathtest::SameRotation;

TEST(Quaternion, RotatesBasicAxes) {
    struct Case {
        Quaternion q;
        Vector3 in;
        Vector3 out;
    };
    // The single-axis rows fix the turn direction: a positive yaw takes forward to right, a
    // positive pitch takes forward to down, and a positive roll takes right to up. The combined
    // rows fix the order. For Euler(90, 0, 90), Z first turns right to up, then X turns up to
    // forward; the opposite order would leave right unmoved by X and end at up.
    const Case cases[] = {
        {Quaternion::identity(), Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {Quaternion::AngleAxis(90, Vector3::up()), Vector3::forward(), Vector3::right()},
        {Quaternion::AngleAxis(90, Vector3::up()), Vector3::right(), Vector3::back()},
        {Quaternion::AngleAxis(90, Vector3::right()), Vector3::forward(), Vector3::down()},
        {Quaternion::AngleAxis(90, Vector3::right()), Vector3::up(), Vector3::forward()},
        {Quaternion::AngleAxis(90, Vector3::forward()), Vector3::right(), Vector3::up()},
        {Quaternion::AngleAxis(90, Vector3::forward()), Vector3::up(), Vector3::left()},
        {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right()},
        {Quaternion::Euler(0, 180, 0), Vector3(1, 2, 3), Vector3(-1, 2, -3)},
        // Z, then X, then Y: pitch up-vector to forward, then yaw forward to right.
        {Quaternion::Euler(90, 90, 0), Vector3::up(), Vector3::right()},
        {Quaternion::Euler(0, 90, 90), Vector3::right(), Vector3::up()},
        {Quaternion::Euler(90, 0, 90), Vector3::right(), Vector3::forward()},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(cases[i].q * cases[i].in, cases[i].out));
    }
    EXPECT_EQ(Quaternion(), Quaternion::identity());
}

TEST(Quaternion, CompositionAppliesRightOperandFirst) {
    Quaternion yaw = Quaternion::Euler(0, 90, 0);
    Quaternion pitch = Quaternion::Euler(90, 0, 0);
    Vector3 v = Vector3::up();
    // Rotating by the product must equal pitching first and yawing the result; Euler relies on the
    // same order.
    EXPECT_TRUE(Near((yaw * pitch) * v, yaw * (pitch * v)));
    EXPECT_TRUE(SameRotation(yaw * pitch, Quaternion::Euler(90, 90, 0)));
}

TEST(Quaternion, EulerAnglesRecoverTheAnglesInRange) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    // Angles come back in [0, 360), with pitch kept within 90 degrees of level, so a pitch of 100
    // returns as 80 with the other two turned by 180. In gimbal lock y and z turn about the same
    // line and merge: at pitch 90, y is 30 - 40 = -10, reported as 350; at -90 it is 30 + 40 = 70.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 370, -30}, {350, 10, 330}},
        {{100, 0, 0}, {80, 180, 180}},
        {{45, 135, 225}, {45, 135, 225}},
        {{0, -90, 0}, {0, 270, 0}},
        // Gimbal lock: all of the vertical turn goes into y, z is 0.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 40}, {90, 350, 0}},
        {{-90, 30, 40}, {270, 70, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        EXPECT_TRUE(Near(e, c.out, 2e-3f));
    }
}

TEST(Quaternion, EulerRoundTripOverAGrid) {
    // Every rotation comes back as itself, with each angle in [0, 360), including near and at
    // the gimbal-lock pitches.
    const float pitches[] = {-180, -135, -90.0f, -89.99f, -45, 0, 30, 89.99f, 90.0f, 90.001f, 120, 270, 359.9f};
    for (float x : pitches)
        for (float y = -180.0f; y <= 360.0f; y += 37.0f)
            for (float z = -170.0f; z <= 360.0f; z += 41.0f) {
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 e = q.eulerAngles();
                SCOPED_TRACE(testing::PrintToString(Vector3(x, y, z)) + " -> " + testing::PrintToString(e));
                for (int i = 0; i < 3; ++i) {
                    // ASSERT leaves the test at the first bad angle, so one defect does not print
                    // a failure for thousands of grid points.
                    ASSERT_GE(e[i], 0.0f);
                    // The upper bound needs care in float: a tiny negative angle plus 360 can
                    // round to exactly 360.
                    ASSERT_LT(e[i], 360.0f);
                }
                // The angles themselves may differ from the input, as (100, 0, 0) and (80, 180,
                // 180) are one rotation, so the rotations are compared.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q));
            }
}

TEST(Quaternion, LookRotation) {
    struct Case {
        const char* name;
        Vector3 forward;
        Vector3 up;
        Quaternion expected;
    };
    // Neither input has to be unit length or perpendicular to the other. When forward is parallel
    // to up, or up is zero, up gives no roll, and the expected rotation is a plain pitch or yaw. A
    // zero forward gives identity.
    const Case cases[] = {
        {"forward", Vector3::forward(), Vector3::up(), Quaternion::identity()},
        {"not unit", Vector3(0, 0, 5), Vector3(0, 3, 0), Quaternion::identity()},
        {"right", Vector3::right(), Vector3::up(), Quaternion::Euler(0, 90, 0)},
        {"back", Vector3::back(), Vector3::up(), Quaternion::Euler(0, 180, 0)},
        {"rolled", Vector3::forward(), Vector3::right(), Quaternion::Euler(0, 0, -90)},
        {"pitched down 45", Vector3(0, -1, 1), Vector3::up(), Quaternion::Euler(45, 0, 0)},
        {"straight up", Vector3::up(), Vector3::up(), Quaternion::Euler(270, 0, 0)},
        {"straight down", Vector3::down(), Vector3::up(), Quaternion::Euler(90, 0, 0)},
        {"zero forward", Vector3::zero(), Vector3::up(), Quaternion::identity()},
        {"zero up", Vector3::right(), Vector3::zero(), Quaternion::Euler(0, 90, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_NEAR(Norm(q), 1.0f, 1e-6f);
        EXPECT_TRUE(SameRotation(q, c.expected));
        // A zero forward has no direction to compare with.
        if (c.forward.sqrMagnitude() > 0) {
            EXPECT_TRUE(Near(q * Vector3::forward(), c.forward.normalized()));
        }
    }
}

TEST(Quaternion, LookRotationKeepsUpAsCloseAsPossible) {
    Vector3 f = Vector3(1, 1, 0.5f).normalized();
    Quaternion q = Quaternion::LookRotation(f);
    Vector3 up = q * Vector3::up();
    EXPECT_TRUE(Near(q * Vector3::forward(), f));
    // Up must be perpendicular to the view direction, as the axes of a rotation are.
    EXPECT_NEAR(Vector3::Dot(up, f), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0.0f, 1e-6f);  // no roll
    // Upside down would also pass the two dot products above; only this excludes it.
    EXPECT_GT(up.y, 0.0f);
    // Straight up: the object's up ends up pointing back, straight down: forward.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up()) * Vector3::up(), Vector3::back()));
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::down()) * Vector3::up(), Vector3::forward()));
}

TEST(Quaternion, LerpIsNormalisedAndTakesTheShortWay) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 170, 0);
    // Blending components alone shortens the quaternion: halfway to a 170 degree turn its length
    // would be about 0.74, so the result has to be normalised.
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(Norm(Quaternion::Lerp(a, b, t)), 1.0f, 1e-6f);

    // 270 degrees of yaw is -90 the short way: halfway is -45, whatever the sign of b.
    Quaternion yaw270 = Quaternion::Euler(0, 270, 0);
    // Negating all four components keeps the rotation but flips the sign of the dot product with
    // a, so one of the two targets needs its sign reversed before blending.
    Quaternion negated(-yaw270.x, -yaw270.y, -yaw270.z, -yaw270.w);
    for (const Quaternion& target : {yaw270, negated}) {
        Quaternion mid = Quaternion::Lerp(a, target, 0.5f);
        EXPECT_TRUE(Near(mid * Vector3::forward(), Vector3(-std::sqrt(0.5f), 0, std::sqrt(0.5f))));
    }
    // t is clamped.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -1.0f), a));
}

TEST(Quaternion, SlerpMovesAtConstantSpeed) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 160, 0);
    // A quarter of 160 degrees is 40. A normalised Lerp would reach only about 34.5 here, so this
    // tells the two apart.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.25f)), 40.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.75f)), 120.0f, 1e-2f);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3.0f), b));
    // Beyond t = 1 the turn continues at the same rate: 40 degrees times 2.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::SlerpUnclamped(a, Quaternion::Euler(0, 40, 0), 2.0f)), 80.0f, 1e-2f);
    // Short way too.
    Quaternion mid = Quaternion::Slerp(a, Quaternion::Euler(0, 270, 0), 0.5f);
    EXPECT_TRUE(SameRotation(mid, Quaternion::Euler(0, -45, 0)));
}

TEST(Quaternion, RotateTowardsAndAngle) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30.0f)), 30.0f, 1e-2f);
    // The step of 100 exceeds the 90 degrees left, so it ends on the target without passing it.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 100.0f), b));
    // Exactly zero is required, so rounding in the dot product must not surface as a small angle.
    EXPECT_EQ(Quaternion::Angle(b, b), 0.0f);
}

TEST(Quaternion, FromToRotation) {
    struct Case {
        Vector3 from;
        Vector3 to;
    };
    // Opposite directions have a zero cross product and therefore no unique axis, so one must be
    // chosen. The last row uses vectors of different, non-unit lengths.
    const Case cases[] = {
        {Vector3::forward(), Vector3::right()}, {Vector3::up(), Vector3::up()},
        {Vector3::forward(), Vector3::back()},  {Vector3::up(), Vector3::down()},
        {Vector3(1, 2, 3), Vector3(-3, 0.5f, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.from) + " -> " + testing::PrintToString(c.to));
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Norm(q), 1.0f, 1e-6f);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()));
    }
    // Turning forward onto back yaws about up rather than flipping over.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::up(), Vector3::up()));
}

TEST(Quaternion, AngleAxisRoundTripAndInverse) {
    // The axis is deliberately not unit length; used unscaled, it would give a wrong angle and a
    // quaternion that is not unit.
    Quaternion q = Quaternion::AngleAxis(120.0f, Vector3(2, 2, 2));
    float angle;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3(1, 1, 1).normalized()));
    // No turn has no particular axis, so only the angle is checked.
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(Quaternion::AngleAxis(30.0f, Vector3::zero()), Quaternion::identity());

    Vector3 v(1, -2, 3);
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    // A zero quaternion cannot be divided by its length; it becomes identity instead of NaN.
    EXPECT_EQ(Quaternion::Normalize(Quaternion(0, 0, 0, 0)), Quaternion::identity());
    EXPECT_NEAR(Norm(Quaternion(1, 2, 3, 4).normalized()), 1.0f, 1e-6f);
}

}  // namespace
