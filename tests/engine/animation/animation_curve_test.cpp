/*
 * Checks how a curve turns its keys into values: cubic Hermite between two keys, the nearest end
 * key's value outside them. ExpectSamples compares a curve with hand-worked points to within 1e-5.
 * The last test edits one curve step by step, so its expected indices depend on the order of the
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/animation/AnimationCurve.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

struct Sample {
    float t;
    float value;
};

// The trace adds t to a failure, which would otherwise not say which sample was off.
void ExpectSamples(const AnimationCurve& curve, std::initializer_list<Sample> samples) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << "t = " << s.t);
        EXPECT_NEAR(curve.Evaluate(s.t), s.value, 1e-5f);
    }
}

TEST(AnimationCurve, HermiteBetweenKeysClampedOutside) {
    // Slopes: leaves the first key at 1, arrives at the second at 3, leaves it at -2.
    AnimationCurve c({Keyframe(0, 0, 5, 1), Keyframe(2, 4, 3, -2), Keyframe(3, 1, 0, 7)});
    ExpectSamples(c, {
                         {-10, 0},   // before the first key: its value, whatever its in-tangent
                         {0, 0},     // at keys: their values
                         {2, 4},
                         {3, 1},
                         {1, 1.5f},  // h10 * 1 * 2 + h01 * 4 + h11 * 3 * 2 at s = 0.5
                         {0.5f, 0.625f},
                         {2.5f, 2.25f},  // (4 + 1) / 2 + (-2 - 0) / 8 over a unit interval
                         {3.5f, 1},      // after the last key: its value
                         {1e9f, 1},
                     });
}

TEST(AnimationCurve, EmptySingleAndUnsorted) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
    AnimationCurve one({Keyframe(1, 7, 3, 3)});
    ExpectSamples(one, {{-1, 7}, {1, 7}, {5, 7}});
    // The constructor puts the keys in time order, so the later one may be given first.
    AnimationCurve unsorted({Keyframe(1, 10), Keyframe(0, 0)});
    EXPECT_EQ(unsorted.keys().front().time, 0.0f);
    EXPECT_NEAR(unsorted.Evaluate(0.5f), 5.0f, 1e-5f);
    EXPECT_EQ(unsorted.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(AnimationCurve, InfiniteTangentHoldsTheLeftValue) {
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve outStep({Keyframe(0, 1, 0, inf), Keyframe(1, 5), Keyframe(2, 9)});
    // The hold ends exactly on the next key: 1 at t = 0.999, 5 at t = 1.
    ExpectSamples(outStep, {{0, 1}, {0.999f, 1}, {1, 5}, {1.5f, 7}});
    AnimationCurve inStep({Keyframe(0, 1), Keyframe(1, 5, inf, 0)});
    ExpectSamples(inStep, {{0.5f, 1}, {1, 5}});
}

TEST(AnimationCurve, FactoryCurves) {
    ExpectSamples(AnimationCurve::Linear(0, 0, 2, 4), {{-1, 0}, {0.5f, 1}, {1, 2}, {1.5f, 3}, {3, 4}});
    ExpectSamples(AnimationCurve::Linear(1, 10, 3, 6), {{2, 8}});
    ExpectSamples(AnimationCurve::Constant(0, 1, 3), {{0.3f, 3}, {2, 3}});
    // Flat at both ends, this is 3s^2 - 2s^3: at 0.25, 0.1875 - 0.03125 = 0.15625.
    ExpectSamples(AnimationCurve::EaseInOut(0, 0, 1, 1), {{0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}});
    // Equal times leave no interval to take a slope over, so the result has one key.
    EXPECT_EQ(AnimationCurve::Linear(2, 1, 2, 5).length(), 1);
}

TEST(AnimationCurve, AddKeyKeepsOrderAndRejectsDuplicateTimes) {
    AnimationCurve c = AnimationCurve::Linear(0, 0, 1, 1);
    EXPECT_EQ(c.AddKey(0.5f, 3.0f), 1);
    EXPECT_EQ(c.AddKey(-1.0f, 2.0f), 0);
    EXPECT_EQ(c.AddKey(0.5f, 9.0f), -1);
    EXPECT_EQ(c.length(), 4);
    // Index 2, not 1: the key added at -1 moved this one up.
    EXPECT_EQ(c[2].value, 3.0f);
    EXPECT_FLOAT_EQ(c.duration(), 2.0f);
    EXPECT_EQ(c.Evaluate(0.5f), 3.0f);
    c.RemoveKey(2);
    // An index past the end is ignored, so only one key goes.
    c.RemoveKey(17);
    EXPECT_EQ(c.length(), 3);
}

}  // namespace
