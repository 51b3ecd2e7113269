/*
 * Geometry, random, animation and layer helpers that keep no state of their own, plus the timer
 * text. The ground-plane functions work in x and z and return y as an offset or zero, while the
 * triangle tests use x and y. The animation queries scan the controller's states in order and stop
 * at the first matching name.
 */
#include "game/common/Extension.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

using engine::Vector2;
using engine::Vector3;

float Extension::RandomRange(const Vector2& v) { return engine::Random::Range(v.x, v.y); }

Vector3 Extension::RandomPointInCircle(const Vector3& centre, float radius) {
    // The factor is pi / 180, turning whole degrees into radians.
    const float angle = static_cast<float>(engine::Random::Range(0, 360)) * 0.017453292f;
    const float distance = engine::Random::Range(0.0f, radius);
    return centre + Vector3(engine::Mathf::Cos(angle) * distance, 0.0f, engine::Mathf::Sin(angle) * distance);
}

Vector3 Extension::DirXZ(const Vector3& src, const Vector3& target) {
    const Vector3 d(target.x - src.x, 0.0f, target.z - src.z);
    const float length = d.magnitude();
    // The threshold keeps nearly equal points from being divided by a length close to zero.
    return length > 0.00001f ? d / length : Vector3(0.0f, 0.0f, 0.0f);
}

Vector2 Extension::ClosestPointOnLine(const Vector2& C, const Vector2& A, const Vector2& B) {
    const Vector2 ab = A - B;
    const float lengthSq = ab.sqrMagnitude();
    if (lengthSq == 0.0f) return B;
    // u is the position along the segment, 0 at B and 1 at A. With A (4,0), B (0,0) and C (1,3) it
    // is 4 / 16 = 0.25, giving (1,0).
    const float u = Vector2::Dot(ab, C - B) / lengthSq;
    if (u < 0.0f) return B;
    if (u > 1.0f) return A;
    return B + ab * u;
}

bool Extension::DotInTriangle(const Vector2& dot, const Vector2& A, const Vector3& B, const Vector3& C) {
    const float a = (C.x - dot.x) * (A.y - C.y) - (A.x - C.x) * (C.y - dot.y);
    if (a == 0.0f) return true;
    const float b = (A.x - dot.x) * (B.y - A.y) - (A.y - dot.y) * (B.x - A.x);
    if (b == 0.0f) return true;
    const float c = (B.x - dot.x) * (C.y - B.y) - (B.y - dot.y) * (C.x - B.x);
    if (c == 0.0f) return true;
    // Each value tells on which side of one edge the point lies. Equal signs mean inside, and
    // accepting both signs makes the winding order irrelevant.
    return (a < 0 && b < 0 && c < 0) || (a > 0 && b > 0 && c > 0);
}

bool Extension::DotInTriangle(const Vector2& dot, std::span<const Vector2> triangle) {
    // The span must hold at least three points; its size is not checked here.
    return DotInTriangle(dot, triangle[0], Vector3(triangle[1].x, triangle[1].y, 0.0f),
                         Vector3(triangle[2].x, triangle[2].y, 0.0f));
}

bool Extension::Contain(const engine::Animator& animator, std::string_view animation) {
    for (const engine::AnimatorState& clip : animator.runtimeAnimatorController().states)
        if (clip.name == animation) return true;
    return false;
}

float Extension::Lenth(const engine::Animator& animator, std::string_view animation) {
    for (const engine::AnimatorState& clip : animator.runtimeAnimatorController().states)
        if (clip.name == animation) return clip.length;
    return 0.0f;
}

void Extension::SetLayerRecursive(engine::GameObject& object, int layer) {
    object.layer = layer;
    for (engine::Transform* child : object.transform().children()) SetLayerRecursive(child->gameObject(), layer);
}

std::string FormattedTime::FromSeconds(float secs) {
    // Whole 100 ns ticks, truncated like a time span made from seconds.
    const auto ticks = static_cast<int64_t>(static_cast<double>(secs) * 10'000'000.0);
    // 3725.9 seconds is 62 whole minutes, which wraps to 2, and 5 seconds remain, so the text is
    // "2:05".
    const int64_t m = ticks / (60LL * 10'000'000) % 60;
    const int64_t s = ticks / 10'000'000 % 60;
    return std::to_string(m) + (s > 9 ? ":" : ":0") + std::to_string(s);
}
