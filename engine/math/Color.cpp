/*
 * Converts colours between sRGB and linear light, RGB and HSV, and float channels and hex text.
 * The transfer and HSV code does not clamp channels, so HDR values pass through, while hex text
 * holds 8 bits per channel. FromHex and ToHex both put the high digit first, so text from one can
 * be read by the other.
 */
#include "engine/math/Color.h"

#include <cmath>

namespace engine {

namespace {

float ToLinear(float c) {
    // The straight segment near black also takes negative input, where pow could meet a negative
    // base and give NaN.
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToGamma(float c) {
    // The same threshold as in ToLinear, seen from the linear side: 0.04045 / 12.92 is about
    // 0.0031308.
    if (c <= 0.0031308f) return c * 12.92f;
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

Color Color::linear() const { return {ToLinear(r), ToLinear(g), ToLinear(b), a}; }
Color Color::gamma() const { return {ToGamma(r), ToGamma(g), ToGamma(b), a}; }

Color Color::HSVToRGB(float h, float s, float v) {
    if (s <= 0.0f) return {v, v, v, 1.0f};
    h = h - std::floor(h);  // wrap into [0, 1)
    float sector = h * 6.0f;
    int i = static_cast<int>(std::floor(sector));
    if (i >= 6) i = 0;  // h just below 1 can round up to 6
    float f = sector - static_cast<float>(i);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    // Within a sector one channel stays at v, one at p, and the third ramps between them. For h =
    // 0.25 and s = v = 1, sector is 1.5 and q is 0.5, giving (0.5, 1, 0).
    switch (i) {
        case 0: return {v, t, p, 1.0f};
        case 1: return {q, v, p, 1.0f};
        case 2: return {p, v, t, 1.0f};
        case 3: return {p, q, v, 1.0f};
        case 4: return {t, p, v, 1.0f};
        default: return {v, p, q, 1.0f};
    }
}

void Color::RGBToHSV(const Color& c, float& h, float& s, float& v) {
    float max = Mathf::Max(Mathf::Max(c.r, c.g), c.b);
    float min = Mathf::Min(Mathf::Min(c.r, c.g), c.b);
    float delta = max - min;
    v = max;
    // Greys have no hue, and these tests keep delta and max from being zero divisors below.
    if (delta <= 0.0f || max <= 0.0f) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = delta / max;
    float sector;
    if (c.r == max) sector = (c.g - c.b) / delta;          // between yellow and magenta
    else if (c.g == max) sector = 2.0f + (c.b - c.r) / delta;  // between cyan and yellow
    else sector = 4.0f + (c.r - c.g) / delta;             // between magenta and cyan
    h = sector / 6.0f;
    // Reds leaning towards magenta come out negative: (1, 0, 0.5) has sector -0.5, so h is -0.083
    // + 1 = 0.917.
    if (h < 0.0f) h += 1.0f;
    // A tiny negative h plus 1 can round to exactly 1, which wraps to 0.
    if (h >= 1.0f) h -= 1.0f;
}

std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        int hi = HexDigit(text[i * 2]);
        int lo = HexDigit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

std::string Color::ToHex(const Color& c, bool includeAlpha) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    const float channels[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < (includeAlpha ? 4 : 3); ++i) {
        // Clamping first keeps the value within two hex digits; 0.5 gives 127.5, rounded to 128
        // and written as 80.
        int byte = Mathf::RoundToInt(Mathf::Clamp01(channels[i]) * 255.0f);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace engine
