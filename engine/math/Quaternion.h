#pragma once
// Rotation quaternion (x, y, z, w). Rotations follow a left-handed, Y-up, Z-forward space:
// AngleAxis(90, up) turns forward into right. Euler angles are degrees, applied Z, then X, then Y
// (q = qY * qX * qZ).
//
// A default-constructed Quaternion is the identity (not all zeros), so fields and locals start
// as a valid rotation. operator== is exact; Approximately() compares rotations (q and -q equal).
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Dot above this counts as the same rotation.
    static constexpr float kEpsilon = 0.000001f;

    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& eulerDeg) { return Euler(eulerDeg.x, eulerDeg.y, eulerDeg.z); }
    // Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation. At
    // x = 90 or 270 (gimbal lock) z is 0 and y carries the whole turn about the vertical.
    Vector3 eulerAngles() const;

    // Rotation by angleDeg about axis (need not be unit); identity for a zero axis.
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    // angleDeg in [0, 360]; axis is unit, (1, 0, 0) for the identity.
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;

    // Rotation whose forward (+Z) is `forward` and whose up is as close to `upwards` as possible.
    // A zero forward gives the identity. When up is parallel to forward (looking straight up or
    // down), the result is the shortest turn from +Z to forward: looking up gives Euler(270, 0, 0),
    // looking down Euler(90, 0, 0).
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // Shortest rotation taking direction `from` to direction `to`. Opposite directions turn
    // 180 degrees about an axis perpendicular to `from`, as close to up as possible.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    // Normalised linear blend, t clamped; goes the short way (flips b when Dot(a, b) < 0).
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Constant-speed interpolation, the short way round; t clamped.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns from towards to by at most maxDegreesDelta (negative values turn away).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // Inverse rotation (conjugate divided by the squared norm); identity for a zero quaternion.
    static Quaternion Inverse(const Quaternion& q);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations, in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    // Unit quaternion in the same direction; identity when the norm is (nearly) zero.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    bool IsFinite() const;

    static bool Approximately(const Quaternion& a, const Quaternion& b) {
        return Mathf::Abs(Dot(a, b)) > 1.0f - kEpsilon;
    }

    // Applies b first, then a.
    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
    // Rotates v (q assumed unit).
    friend constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
        // v' = v + 2w(u x v) + 2u x (u x v), u = (x, y, z)
        Vector3 u(q.x, q.y, q.z);
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }
    friend constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }
};

}  // namespace engine
