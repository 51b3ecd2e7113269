/*
 * Provides a small value type for 2D positions and directions, with arithmetic, measuring,
 * blending and angle helpers, nearly all defined inline. The binary operators with a scalar, and
 * vector addition and subtraction, build on the compound assignments, while the static helpers
 * build on those operators and on sqrMagnitude and Dot. Helpers return new values and leave their
 * arguments alone; only the compound assignments, Normalize and the mutable index operator change
 * a vector in place.
 */
#pragma once
// 2D vector of floats. operator== is exact; use Approximately() for a tolerance.
#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"

namespace engine {

// Vector3.h includes this header, so only a forward declaration is possible here; the converting
// constructor is defined there, once Vector3 is complete.
struct Vector3;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z. Defined in Vector3.h.
    explicit constexpr Vector2(const Vector3& v);

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
    static constexpr Vector2 negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

    // Length at or below this counts as zero for normalisation.
    static constexpr float kEpsilon = 0.00001f;

    // Returns a reference, so v[1] = 2 writes y. Any index other than 0 or 1 throws.
    constexpr float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        throw std::out_of_range("Vector2 index must be 0 or 1");
    }
    // Shares the lookup and range check of the mutable overload. The cast is harmless because the
    // element is only read and returned by value.
    constexpr float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root; compare it with a squared length, as MoveTowards and ClampMagnitude
    // do.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        // (3, 4) has length 5 and gives (0.6, 0.8). A NaN length fails the comparison and so gives
        // zero as well.
        return m > kEpsilon ? Vector2(x / m, y / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }

    constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Dividing by 0 does not throw; it gives infinities or NaN, which IsFinite detects.
    constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    // a is taken by value, so += works on a copy and the caller's operand is unchanged.
    friend constexpr Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
    friend constexpr Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
    friend constexpr Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return a *= s; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return a *= s; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return a /= s; }
    // Component-wise, as 2D vectors usually allow (same as Scale).
    friend constexpr Vector2 operator*(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr Vector2 operator/(const Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
    friend constexpr bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

    // True when the squared distance is below 1e-10 (distance below 1e-5).
    static constexpr bool Approximately(const Vector2& a, const Vector2& b, float maxDistance = kEpsilon) {
        // The comparison is strict, so a maxDistance of 0 is false even for identical vectors.
        return (a - b).sqrMagnitude() < maxDistance * maxDistance;
    }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        // t outside 0 to 1 extrapolates: from x = 2 to x = 10, t = 0.25 gives 4 and t = 1.5 gives
        // 14.
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 d = target - current;
        float sq = d.sqrMagnitude();
        // Equal points return early to avoid dividing by zero. The sign check matters because
        // squaring loses it: a step of -5 at distance 3 would otherwise jump to the target instead
        // of moving away.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        // From (0, 0) towards (3, 4) with a step of 2, the unit direction (0.6, 0.8) gives (1.2,
        // 1.6).
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.sqrMagnitude();
        // (6, 8) limited to 5 becomes (3, 4). A zero vector never gets here, so the root is not 0.
        // maxLength should not be negative, since that would reverse the result.
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(const Vector2& from, const Vector2& to) {
        // The product of both squared lengths is tested, not each length: two vectors 1e-8 long
        // give 1e-32 and count as zero.
        if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-30f) return 0.0f;
        // atan2 keeps small angles accurate where acos of the cosine would not.
        return std::atan2(Mathf::Abs(from.x * to.y - from.y * to.x), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Positive counter-clockwise (from +x towards +y).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // The sign comes from the 2D cross product: (1, 0) to (0, 1) has cross 1 and gives +90,
        // and swapping them gives -90.
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    static constexpr Vector2 Reflect(const Vector2& inDirection, const Vector2& inNormal) {
        // inNormal must be unit length or the result is scaled wrongly. (1, -1) reflected off (0,
        // 1) has dot -1 and gives (1, 1).
        return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
    }
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may equal neither input: for (1, 5) and (3, 2), Min gives
    // (1, 2) and Max gives (3, 5).
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
};

}  // namespace engine
