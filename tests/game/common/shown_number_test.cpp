// Numbers as the player reads them: the shortest text near the float, never float noise or an
// exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/common/Text.h"

namespace {

using Zelvo::ShownNumber;
using Zelvo::ShownSigned;

TEST(ShownNumberTest, ShortestReadingOfTheFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {2.1f * 1.5f, "3.15"},                        // 3.1499999 as a float
        {std::nextafter(41.25f, 100.0f), "41.25"},    // 41.250004
        {0.1f + 0.2f, "0.3"},
        {0.013f, "0.013"},
        {0.013f * 3, "0.039"},
        {12.5f, "12.5"},
        {7, "7"},
        {0, "0"},
        {-0.0f, "0"},
        {-2.5f, "-2.5"},
        {1e-7f, "0.0000001"},                         // no exponent
        {123456.7f, "123456.7"},
        {16777216.0f, "16777220"},                    // 7 significant digits at most
        {1.0f / 3, "0.3333333"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownNumber(c.value), c.text) << c.value;
}

// The slack is a few float steps, never enough to change a value a player could tell apart.
TEST(ShownNumberTest, ReadsBackWithinAFewFloatSteps) {
    for (float v : {3.15f, 0.013f, 41.25f, 99.99f, 1234.567f, 0.0001234f, 5.0000001f}) {
        const float back = std::stof(ShownNumber(v));
        EXPECT_LE(std::fabs(back - v), 8 * (std::nextafter(std::fabs(v), INFINITY) - std::fabs(v))) << v;
        EXPECT_LE(ShownNumber(v).size(), 9u) << v;
    }
}

TEST(ShownNumberTest, SignedShowsThePlus) {
    EXPECT_EQ(ShownSigned(3.15f), "+3.15");
    EXPECT_EQ(ShownSigned(0), "+0");
    EXPECT_EQ(ShownSigned(-1.5f), "-1.5");
}

}  // namespace
