/*
 * Four floats held by value, with arithmetic in which w counts like any other component. Length,
 * distance and the closeness test all rest on sqrMagnitude, and the binary operators are built on
 * the compound ones, so a change to either spreads through the type. Most functions are constexpr;
 * those that take a square root are not. Results come back as new values, and only the compound
 * operators, Normalize and writes through the index operator change an object.
 */
#pragma once
// 4D vector of floats (homogeneous points, shader parameters). operator== is exact.
#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w = 0 by default (a direction); pass 1 for a point.
    explicit constexpr Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    static constexpr float kEpsilon = 0.00001f;

    // Drops w.
    constexpr Vector3 xyz() const { return {x, y, z}; }

    // Returns a reference, so v[2] = 5 writes z. An index outside 0 to 3, negative ones included,
    // throws, and in a constant expression it stops the compilation.
    constexpr float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        if (i == 2) return z;
        if (i == 3) return w;
        throw std::out_of_range("Vector4 index must be 0 to 3");
    }
    // Casting const away lets both overloads share one index check. The object is only read and
    // the result is a copy, so a const vector stays unchanged.
    constexpr float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    // Divides by the four-component length: (3, 0, 4, 0) has length 5 and gives (0.6, 0, 0.8, 0).
    // A length of at most kEpsilon gives zero instead of dividing by almost nothing, and so does a
    // NaN length, since the comparison is then false.
    Vector4 normalized() const {
        float m = magnitude();
        return m > kEpsilon ? Vector4(x / m, y / m, z / m, w / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

    constexpr Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    constexpr Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    friend constexpr Vector4 operator+(Vector4 a, const Vector4& b) { return a += b; }
    friend constexpr Vector4 operator-(Vector4 a, const Vector4& b) { return a -= b; }
    friend constexpr Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
    friend constexpr Vector4 operator*(Vector4 a, float s) { return a *= s; }
    friend constexpr Vector4 operator*(float s, Vector4 a) { return a *= s; }
    friend constexpr Vector4 operator/(Vector4 a, float s) { return a /= s; }
    friend constexpr bool operator==(const Vector4& a, const Vector4& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

    // Compares squares to avoid the root. The test is strict, so a maxDistance of 0 is false even
    // for equal vectors.
    static constexpr bool Approximately(const Vector4& a, const Vector4& b, float maxDistance = kEpsilon) {
        return (a - b).sqrMagnitude() < maxDistance * maxDistance;
    }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // t outside 0 to 1 extrapolates: from 0 to 10, t = 1.5 gives 15.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    // From 0 towards (10, 0, 0, 0), a step of 3 gives x = 3 and a step of 12 gives the target
    // itself, without overshoot. A negative step moves away from the target.
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
        Vector4 d = target - current;
        float sq = d.sqrMagnitude();
        // The zero test comes first because equal points would divide by zero below, whatever the
        // sign of the step.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    // The part of a that lies along b; b need not be unit length. For a = (3, 4, 0, 0) and b = (2,
    // 0, 0, 0) the factor is 6 / 4 = 1.5 and the result (3, 0, 0, 0). A b that is nearly zero has
    // no direction and gives zero.
    static constexpr Vector4 Project(const Vector4& a, const Vector4& b) {
        float sq = Dot(b, b);
        if (sq < Mathf::Epsilon) return zero();
        return b * (Dot(a, b) / sq);
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
};

}  // namespace engine
