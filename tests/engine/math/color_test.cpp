/*
 * Checks colour conversion between RGB, HSV and hex text, and colour arithmetic. Known values pin
 * down single conversions, and round trips show that a conversion and its inverse agree.
 * Comparisons use a tolerance where rounding enters.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace {

using engine::Color;

TEST(Color, HsvToRgbKnownColours) {
    struct Case {
        float h, s, v;
        Color rgb;
    };
    // Hue is a fraction of the colour circle, so 1/3 is green, and it wraps: 1.25 acts as 0.25,
    // halfway between yellow and green, which gives (0.5, 1, 0). Without saturation or value the
    // hue has no effect.
    const Case cases[] = {
        {0.0f, 1, 1, Color::red()},          {1.0f / 3, 1, 1, Color::green()},   {2.0f / 3, 1, 1, Color::blue()},
        {1.0f / 6, 1, 1, Color(1, 1, 0)},    {0.5f, 1, 1, Color::cyan()},        {5.0f / 6, 1, 1, Color::magenta()},
        {0.25f, 0, 0.5f, Color::gray()},     {0.7f, 1, 0, Color::black()},       {1.0f, 1, 1, Color::red()},
        {1.25f, 1, 1, Color(0.5f, 1, 0)},    {0.0f, 0.5f, 1, Color(1, 0.5f, 0.5f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rgb));
        EXPECT_TRUE(Color::Approximately(Color::HSVToRGB(c.h, c.s, c.v), c.rgb));
    }
}

TEST(Color, HsvRoundTrip) {
    // Hue stops short of 1, which would come back as 0. Saturation and value start above 0, since
    // grey and black keep no hue to recover.
    for (float h = 0.0f; h < 1.0f; h += 0.07f)
        for (float s : {0.1f, 0.5f, 1.0f})
            for (float v : {0.2f, 0.75f, 1.0f}) {
                Color c = Color::HSVToRGB(h, s, v);
                float h2, s2, v2;
                Color::RGBToHSV(c, h2, s2, v2);
                SCOPED_TRACE(testing::Message() << h << " " << s << " " << v);
                EXPECT_NEAR(h2, h, 1e-5f);
                EXPECT_NEAR(s2, s, 1e-5f);
                EXPECT_NEAR(v2, v, 1e-5f);
            }
    float h, s, v;
    Color::RGBToHSV(Color(0.3f, 0.3f, 0.3f), h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.3f);
    // A hue just below red wraps to [0, 1), not 1.
    Color::RGBToHSV(Color(1, 0, 1e-7f), h, s, v);
    EXPECT_GE(h, 0.0f);
    EXPECT_LT(h, 1.0f);
}

TEST(Color, FromHex) {
    EXPECT_EQ(Color::FromHex("#FF8000"), Color(1, 128 / 255.0f, 0, 1));
    EXPECT_EQ(Color::FromHex("#ff800040"), Color(1, 128 / 255.0f, 0, 64 / 255.0f));
    EXPECT_EQ(Color::FromHex("#000000"), Color::black());
    // Missing hash sign, wrong number of digits, or characters that are not hex digits.
    for (const char* bad : {"", "#", "FF8000", "#FF800", "#FF80001", "#GG8000", "#FF 800", "#FF8000FF00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Color::FromHex(bad).has_value());
    }
}

TEST(Color, ToHexRoundTripsAndClamps) {
    Color c(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_EQ(c.ToHex(), "#336699CC");
    EXPECT_EQ(Color::ToHex(c, false), "#336699");
    // Rounding to 255 steps can be off by half a step.
    EXPECT_TRUE(Color::Approximately(*Color::FromHex(c.ToHex()), c, 0.5f / 255));
    // 2 and -1 are clamped to FF and 00. 0.5 * 255 is 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(Color(2, -1, 0.5f, 1).ToHex(), "#FF0080FF");
}

TEST(Color, Arithmetic) {
    Color a(0.2f, 0.4f, 0.6f, 1.0f);
    // Scaling applies to alpha too: 1 becomes 0.5.
    EXPECT_TRUE(Color::Approximately(a * 0.5f, Color(0.1f, 0.2f, 0.3f, 0.5f)));
    EXPECT_TRUE(Color::Approximately(a * Color(0.5f, 0, 1, 1), Color(0.1f, 0, 0.6f, 1)));
    EXPECT_TRUE(Color::Approximately(a + Color::clear(), a));
    // The factor 2 is clamped to 1, so the result does not overshoot white.
    EXPECT_TRUE(Color::Approximately(Color::Lerp(Color::black(), Color::white(), 2.0f), Color::white()));
    EXPECT_EQ(Color().a, 1.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
}

}  // namespace
