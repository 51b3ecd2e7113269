/*
 * Eases a point towards a target over repeated calls, carrying its motion between them in the
 * caller's currentVelocity.
 */
#include "engine/math/Vector3.h"

namespace engine {

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
    // With no time elapsed, currentVelocity is left untouched too.
    if (deltaTime <= 0.0f) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) and stays below 1 for positive x.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    // A distant target is replaced by one at most maxSpeed * smoothTime away, which limits the
    // speed.
    Vector3 clampedTarget = current - change;
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector3 result = clampedTarget + (change + temp) * decay;
    // Never overshoot the goal.
    if (Dot(target - current, result - target) > 0.0f) {
        result = target;
        currentVelocity = zero();
    }
    return result;
}

}  // namespace engine
