#pragma once
// The one random generator for all game randomness: a PCG32 (XSH-RR, 64-bit state) of our own,
// so that a seed gives the same sequence on every machine and library build. Derived values
// (floats, points, rotations) use only exactly rounded arithmetic (+ - * / sqrt), never
// trigonometry or standard-library distributions.
//
// The process starts with a fixed seed (kDefaultSeed); seed it from the clock at start-up for
// variety, or with a known seed to replay a run. Not thread-safe (the game runs on one thread).
#include <cstdint>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Random {
public:
    static constexpr uint32_t kDefaultSeed = 0;

    // The whole generator state; copy it out and back to repeat a stretch of draws.
    struct State {
        uint64_t state = 0;
        uint64_t inc = 1;  // stream selector, always odd
        friend bool operator==(const State&, const State&) = default;
    };

    static void InitState(uint32_t seed);
    static State GetState();
    static void SetState(const State& s);

    // Next raw 32-bit output.
    static uint32_t NextUInt();

    // Uniform integer in [minInclusive, maxExclusive), without modulo bias; minInclusive when
    // maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float between min and max, both ends included (either order).
    static float Range(float min, float max);
    // Uniform float in [0, 1], both ends included (24-bit resolution).
    static float value();

    // Uniform point inside (or on) the unit circle / sphere.
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    // Uniform point on the unit sphere (a unit vector).
    static Vector3 onUnitSphere();
    // Uniformly distributed rotation (unit quaternion).
    static Quaternion rotation();

    // Colour from uniformly drawn hue, saturation and value (and alpha) ranges, drawn in that
    // order; alpha is 1 unless its range is given.
    static Color ColorHSV() { return ColorHSV(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f); }
    static Color ColorHSV(float hueMin, float hueMax) { return ColorHSV(hueMin, hueMax, 0.0f, 1.0f, 0.0f, 1.0f); }
    static Color ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax) {
        return ColorHSV(hueMin, hueMax, saturationMin, saturationMax, 0.0f, 1.0f);
    }
    static Color ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                          float valueMax);
    static Color ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                          float valueMax, float alphaMin, float alphaMax);
};

}  // namespace engine
