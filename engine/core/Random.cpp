#include "engine/core/Random.h"

#include <cmath>

namespace engine {

namespace {

// PCG32 as published by its author: LCG step, then xorshift-high and a random rotation.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// Fixed stream, the one of the reference demo, so InitState(42) reproduces its published output.
constexpr uint64_t kStream = 54;

constexpr uint32_t Step(Random::State& s) {
    uint64_t old = s.state;
    s.state = old * kMultiplier + s.inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

constexpr Random::State Seeded(uint64_t seed) {
    Random::State s;
    s.state = 0;
    s.inc = (kStream << 1u) | 1u;
    Step(s);
    s.state += seed;
    Step(s);
    return s;
}

// Constant-initialised, so it is valid before any other static initialiser runs.
constinit Random::State g_state = Seeded(Random::kDefaultSeed);

}  // namespace

void Random::InitState(uint32_t seed) { g_state = Seeded(seed); }
Random::State Random::GetState() { return g_state; }
void Random::SetState(const State& s) {
    g_state = s;
    g_state.inc |= 1u;  // an even increment would shorten the period
}

uint32_t Random::NextUInt() { return Step(g_state); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Reject the lowest (2^32 mod span) outputs so every residue is equally likely.
    uint32_t threshold = (0u - span) % span;
    uint32_t r;
    do {
        r = Step(g_state);
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + (r % span));
}

float Random::value() {
    // Top 24 bits over 2^24 - 1: exactly 0 and exactly 1 are both reachable.
    return static_cast<float>(Step(g_state) >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) {
    float t = value();
    float r = min + (max - min) * t;
    // Rounding can step just past an end; keep the result inside the closed range.
    float lo = Mathf::Min(min, max), hi = Mathf::Max(min, max);
    return Mathf::Clamp(r, lo, hi);
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        float x = value() * 2.0f - 1.0f;
        float y = value() * 2.0f - 1.0f;
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        float x = value() * 2.0f - 1.0f;
        float y = value() * 2.0f - 1.0f;
        float z = value() * 2.0f - 1.0f;
        if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float sq = p.sqrMagnitude();
        if (sq > 1e-4f) return p / std::sqrt(sq);  // tiny vectors would lose direction precision
    }
}

Quaternion Random::rotation() {
    // Marsaglia: two points in the unit disc give a uniform point on the 3-sphere.
    Vector2 a, b;
    float sa, sb;
    do {
        a = {value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        sa = a.sqrMagnitude();
    } while (sa >= 1.0f);
    do {
        b = {value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        sb = b.sqrMagnitude();
    } while (sb >= 1.0f || sb <= 1e-6f);
    float k = std::sqrt((1.0f - sa) / sb);
    return Quaternion(a.x, a.y, b.x * k, b.y * k).normalized();
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax) {
    float h = Mathf::Lerp(hueMin, hueMax, value());
    float s = Mathf::Lerp(saturationMin, saturationMax, value());
    float v = Mathf::Lerp(valueMin, valueMax, value());
    return Color::HSVToRGB(h, s, v);
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax, float alphaMin, float alphaMax) {
    Color c = ColorHSV(hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax);
    c.a = Mathf::Lerp(alphaMin, alphaMax, value());
    return c;
}

}  // namespace engine
