/*
 * Rounds, wraps, eases and steps scalar values. The int conversions round in float first and then
 * saturate, while the angle functions build on DeltaAngle, which wraps the difference through
 * Repeat. No state is kept here between calls: the caller holds the velocity that SmoothDamp
 * updates.
 */
#include "engine/math/Mathf.h"

#include <climits>

namespace engine::Mathf {

float Round(float f) {
    // For infinity, a - floor(a) would be NaN.
    if (!std::isfinite(f)) return f;
    // Work on the magnitude so that a - floor(a) is exact (Sterbenz for a >= 1, trivially below).
    float a = std::fabs(f);
    float down = std::floor(a);
    float diff = a - down;
    float r;
    if (diff > 0.5f) {
        r = down + 1.0f;
    } else if (diff < 0.5f) {
        r = down;
    } else {
        r = std::fmod(down, 2.0f) == 0.0f ? down : down + 1.0f;
    }
    return std::copysign(r, f);
}

namespace {
int SaturateToInt(float f) {
    // Casting NaN or an out-of-range float to int is undefined behaviour, so these tests must
    // precede the cast.
    if (std::isnan(f)) return 0;
    // 2^31 is exactly representable; every float below it fits in an int.
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}
}  // namespace

int RoundToInt(float f) { return SaturateToInt(Round(f)); }
int FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
int CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }

float Repeat(float t, float length) {
    // floor also wraps negative input upwards: t = -30 with length 360 gives -30 + 360 = 330.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds the doubled period back: with length 3, t = 4 gives 3 - 1 = 2.
    return length - Abs(t - length);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within reach, target is returned as given; otherwise the step heads for current + delta,
    // which may lie outside [0, 360).
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    if (deltaTime <= 0.0f) return current;
    smoothTime = Max(0.0001f, smoothTime);
    // Spring with angular frequency omega, its exponential decay approximated by a Pade-like
    // polynomial so that large steps stay stable.
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float goal = target;
    float maxChange = maxSpeed * smoothTime;
    // Caps the speed by pulling a distant target to within maxSpeed * smoothTime of current; goal
    // keeps the real one for the overshoot test.
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the goal.
    if ((goal - current > 0.0f) == (result > goal)) {
        result = goal;
        currentVelocity = 0.0f;
    }
    return result;
}

}  // namespace engine::Mathf
