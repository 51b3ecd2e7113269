/*
 * Pins the numeric rules of the scalar math helpers: rounding, clamping, interpolation, tolerance
 * comparison, angle wrapping and damping. The tests share no state; they feed literals to the
 * helpers and compare with numbers worked out by hand. Exact comparison is used where one
 * particular float must come back, and a tolerance where rounding may add up. The damping test is
 * iterative: position and velocity from one step feed the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"

namespace {

namespace Mathf = engine::Mathf;

struct RoundCase {
    float in;
    float out;
};

TEST(Mathf, RoundsHalvesToEven) {
    // Ties go to the even neighbour, so 44.5 gives 44 but 45.5 gives 46. 0.49999997 is the largest
    // float below one half; adding 0.5 and flooring would wrongly give 1. 8388607.5 is the largest
    // float that still has a fraction.
    const RoundCase cases[] = {
        {44.5f, 44.0f}, {45.5f, 46.0f}, {0.5f, 0.0f},     {1.5f, 2.0f},       {2.5f, 2.0f},
        {-2.5f, -2.0f}, {-3.5f, -4.0f}, {-1.5f, -2.0f},   {0.49999997f, 0.0f}, {0.50000006f, 1.0f},
        {2.4f, 2.0f},   {2.6f, 3.0f},   {-2.6f, -3.0f},   {-0.4f, -0.0f},     {8388607.5f, 8388608.0f},
        {16777216.0f, 16777216.0f},     {1e30f, 1e30f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::Round(c.in), c.out);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check.
        EXPECT_EQ(std::signbit(Mathf::Round(c.in)), std::signbit(c.out));
    }
    // -0.5 rounds to a negative zero.
    EXPECT_EQ(Mathf::Round(-0.5f), 0.0f);
    EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));
    EXPECT_TRUE(std::isnan(Mathf::Round(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Mathf, IntConversionsRoundAndSaturate) {
    EXPECT_EQ(Mathf::RoundToInt(44.5f), 44);
    EXPECT_EQ(Mathf::RoundToInt(45.5f), 46);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    EXPECT_EQ(Mathf::RoundToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.0001f), 2);
    // 3e9 lies beyond the int range, where a plain cast is undefined behaviour; the conversion
    // must pin to the nearest limit.
    EXPECT_EQ(Mathf::RoundToInt(3e9f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-3e9f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Mathf, ClampLerpAndInverseLerp) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp(0.25f, 0, 1), 0.25f);  // mixed arguments take the float overload
    EXPECT_EQ(Mathf::Max(0.5f, 0), 0.5f);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 2.0f), 20.0f);
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, -1.0f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(10.0f, 20.0f, 2.0f), 30.0f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 25.0f), 1.0f);
    // With equal ends the range is zero, so the result is a defined 0 instead of 0/0.
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
    EXPECT_EQ(Mathf::Max({3, 7, 2}), 7);
}

TEST(Mathf, MoveTowardsStopsAtTarget) {
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 30.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
}

TEST(Mathf, Approximately) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));  // relative tolerance
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(Mathf, WrappingAndAngles) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10.0f, 360.0f), 350.0f);
    // The value climbs to 2 and falls back, so 3 gives 1; a full cycle is 4, so 5 gives 1 again.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 180.0f), 180.0f);
    // The short way from 350 to 10 is +20, and half of it gives 360: the result is not wrapped
    // back to 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    // t * t * (3 - 2t) at 0.25 is 0.0625 * 2.5 = 0.15625, times the span of 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    float velocity = 0.0f;
    float x = 0.0f;
    float maxSeen = 0.0f;
    // 300 steps of 1/60 s make 5 s, many times the 0.3 s smoothing time.
    for (int i = 0; i < 300; ++i) {
        x = Mathf::SmoothDamp(x, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        maxSeen = Mathf::Max(maxSeen, x);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_LE(maxSeen, 10.0f);
    // Speed limit: 1 unit/s for 1 s moves at most about 1 unit.
    velocity = 0.0f;
    x = 0.0f;
    for (int i = 0; i < 60; ++i) x = Mathf::SmoothDamp(x, 100.0f, velocity, 0.1f, 1.0f / 60.0f, 1.0f);
    EXPECT_LT(x, 1.1f);
}

}  // namespace
