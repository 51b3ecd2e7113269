/*
 * Checks the shared random generator from its raw 32-bit output up to ranges, geometric draws and
 * colours. Seeding fixes the whole sequence, so exact expected values are possible and even the
 * statistical checks give the same result on each run. The fixture saves the generator state
 * before a test and restores it afterwards. Within a test, each draw advances the state, so the
 * order and number of calls matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "MathTestSupport.h"
#include "engine/core/Random.h"

namespace {

using engine::Random;

// Every test seeds the shared generator itself, and puts back what it found, so the order of
// tests does not matter.
class RandomTest : public testing::Test {
protected:
    void SetUp() override { saved = Random::GetState(); }
    void TearDown() override { Random::SetState(saved); }
    Random::State saved;
};

TEST_F(RandomTest, MatchesTheReferencePcg32Output) {
    // Published output of the PCG32 reference demo (initstate 42, stream 54).
    Random::InitState(42);
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t e : expected) EXPECT_EQ(Random::NextUInt(), e);
}

TEST_F(RandomTest, DerivedSequencesAreFixedForASeed) {
    // Computed once with an independent implementation of the same algorithm.
    Random::InitState(12345);
    // Changing how a raw number becomes a float, or how many raw numbers a draw consumes, breaks
    // these values even if the distribution stays correct.
    const float values[] = {0.960953116f, 0.807619989f, 0.529124796f, 0.951549351f,
                            0.208527043f, 0.73620683f,  0.021919908f, 0.104289062f};
    for (float v : values) EXPECT_FLOAT_EQ(Random::value(), v);
    Random::InitState(7);
    const int ints[] = {3, 8, 3, 0, 0, 9, 6, 3, 5, 9};
    for (int v : ints) EXPECT_EQ(Random::Range(0, 10), v);
}

TEST_F(RandomTest, SameSeedAndRestoredStateRepeatTheSequence) {
    // Mixing float, int and sphere draws shows that the kinds together consume the sequence
    // repeatably.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(Random::Range(-3.0f, 8.0f));
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            engine::Vector3 p = Random::onUnitSphere();
            out.push_back(p.x);
        }
        return out;
    };
    Random::InitState(99);
    auto first = draw();
    Random::InitState(99);
    EXPECT_EQ(draw(), first);
    Random::InitState(100);
    EXPECT_NE(draw(), first);

    Random::InitState(5);
    Random::Range(0, 10);
    // Taken after a draw, so the state must hold the position in the sequence and not just the
    // seed.
    Random::State mid = Random::GetState();
    auto tail = draw();
    Random::SetState(mid);
    EXPECT_EQ(draw(), tail);
}

TEST_F(RandomTest, IntRangeExcludesMaximum) {
    Random::InitState(1);
    int counts[5] = {};
    for (int i = 0; i < 10000; ++i) {
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        // Shifts -2..2 to the indices 0..4; the two asserts above keep the index inside the array.
        ++counts[v + 2];
    }
    for (int c : counts) EXPECT_GT(c, 1800);  // each of the 5 values about 2000 times
    EXPECT_EQ(Random::Range(4, 5), 4);
    // An empty or reversed int range returns its first argument rather than dividing by a zero or
    // negative width.
    EXPECT_EQ(Random::Range(7, 7), 7);
    EXPECT_EQ(Random::Range(7, 3), 7);
    for (int i = 0; i < 100; ++i) {
        // The width is 4294967295, which overflows int but fits in 32 unsigned bits.
        int wide = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
    }
}

TEST_F(RandomTest, FloatRangeIncludesBothEnds) {
    // States found by search right before a draw whose top 24 bits are all zero / all one.
    const Random::State lowest{0x1800062182d8311cULL, 0x6dULL};
    const Random::State highest{0x7ffd2400b3c6ad3bULL, 0x6dULL};
    // The state is set again before each check because the draw moves it on.
    Random::SetState(lowest);
    EXPECT_EQ(Random::value(), 0.0f);
    Random::SetState(highest);
    EXPECT_EQ(Random::value(), 1.0f);
    Random::SetState(highest);
    EXPECT_EQ(Random::Range(0.1f, 0.3f), 0.3f);  // not a rounding step past it
    Random::SetState(highest);
    // A reversed float range still spans both ends, unlike the int overload: the highest draw
    // gives the second argument.
    EXPECT_EQ(Random::Range(5.0f, 2.0f), 2.0f);
    Random::SetState(lowest);
    EXPECT_EQ(Random::Range(-1.5f, 2.5f), -1.5f);

    Random::InitState(3);
    for (int i = 0; i < 10000; ++i) {
        float v = Random::Range(0.1f, 0.3f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.3f);
    }
}

TEST_F(RandomTest, GeometricDraws) {
    Random::InitState(11);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f);
        ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-6f);
        ASSERT_NEAR(mathtest::Norm(Random::rotation()), 1.0f, 1e-6f);
    }
    // Rotations cover all directions: the rotated forward lands in every octant.
    int octants[8] = {};
    for (int i = 0; i < 800; ++i) {
        engine::Vector3 f = Random::rotation() * engine::Vector3::forward();
        // Each comparison supplies one bit, so x > 0, y <= 0, z > 0 gives 1 + 4 = 5.
        ++octants[(f.x > 0) | ((f.y > 0) << 1) | ((f.z > 0) << 2)];
    }
    // An even spread puts about 100 of the 800 draws in each octant; 60 leaves room for chance.
    for (int c : octants) EXPECT_GT(c, 60);
}

TEST_F(RandomTest, ColorHsvStaysInsideItsRanges) {
    Random::InitState(8);
    for (int i = 0; i < 500; ++i) {
        engine::Color c = Random::ColorHSV(0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        float h, s, v;
        engine::Color::RGBToHSV(c, h, s, v);
        ASSERT_NEAR(s, 1.0f, 1e-5f);
        ASSERT_NEAR(v, 1.0f, 1e-5f);
        ASSERT_EQ(c.a, 1.0f);
        // The last pair is the alpha range; the call above omits it and gets 1.
        engine::Color dim = Random::ColorHSV(0.5f, 0.6f, 0.2f, 0.4f, 0.1f, 0.3f, 0.25f, 0.5f);
        engine::Color::RGBToHSV(dim, h, s, v);
        // The slack covers rounding on the way from HSV to RGB and back.
        ASSERT_GE(h, 0.5f - 1e-5f);
        ASSERT_LE(h, 0.6f + 1e-5f);
        ASSERT_LE(v, 0.3f + 1e-5f);
        ASSERT_GE(dim.a, 0.25f);
        ASSERT_LE(dim.a, 0.5f);
    }
}

}  // namespace
