/*
 * Builds rotations from Euler angles, an axis and angle or direction vectors, converts them back,
 * and blends between them. Results that rounding or mixing can pull off unit length go through
 * Normalize, which also turns degenerate input into the identity. The clamped blends only limit t
 * and hand over to their unclamped versions, and SlerpUnclamped falls back to LerpUnclamped for
 * close rotations. RotateTowards measures the gap with Angle and turns it into a slerp fraction.
 * Nothing is stored between calls.
 */
#include "engine/math/Quaternion.h"

#include <cmath>

namespace engine {

namespace {

constexpr double kDegToRadD = 3.14159265358979323846 / 180.0;
constexpr double kRadToDegD = 180.0 / 3.14159265358979323846;

// Neither Scaled nor Sum restores unit length, so the blends normalise what they build from them.
Quaternion Scaled(const Quaternion& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
Quaternion Sum(const Quaternion& a, const Quaternion& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

// Degrees wrapped into [0, 360), computed in double so that -1e-9 does not become 360.
float WrapDegrees(double deg) {
    // fmod keeps the sign of its input: -450 becomes -90 here, and the next step makes it 270.
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    float f = static_cast<float>(deg);
    // A double just under 360, such as 359.999999999, rounds up to 360.0f in the cast, which would
    // break the half-open range.
    return f >= 360.0f ? 0.0f : f;
}

// Quaternion of the rotation matrix with columns r, u, f (an orthonormal basis).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    float m00 = r.x, m10 = r.y, m20 = r.z;
    float m01 = u.x, m11 = u.y, m21 = u.z;
    float m02 = f.x, m12 = f.y, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // For a rotation matrix the trace is 4w² - 1, so each branch divides by a component known to
    // be well away from zero. The identity has trace 3, s = 0.25 and w = 1.
    if (trace > 0.0f) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
    } else if (m00 > m11 && m00 > m22) {
        // Here s is 4|x|. A half turn about x has m00 = 1 and m11 = m22 = -1, so s = 4, x = 1 and
        // w = 0.
        float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // A quaternion holds half angles: Euler(90, 0, 0) uses 45 degrees and gives about (0.7071, 0,
    // 0, 0.7071).
    double hx = xDeg * kDegToRadD * 0.5, hy = yDeg * kDegToRadD * 0.5, hz = zDeg * kDegToRadD * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    // qY * qX * qZ expanded.
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
    // Work on the exact rotation of the given (possibly slightly unnormalised) float quaternion.
    double qx = x, qy = y, qz = z, qw = w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    // A zero quaternion has no direction to normalise, and NaN or infinite components would spread
    // into every angle.
    if (n == 0.0 || !std::isfinite(n)) return Vector3::zero();
    qx /= n, qy /= n, qz /= n, qw /= n;
    // Elements of R = Ry * Rx * Rz.
    double r02 = 2.0 * (qx * qz + qw * qy);
    double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    double r10 = 2.0 * (qx * qy + qw * qz);
    double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    double r12 = 2.0 * (qy * qz - qw * qx);  // -sin(x)
    // r10 and r11 are cos(x) times sin(z) and cos(z), so this length is |cos(x)|. With it atan2
    // keeps x within -90 to 90 and stays accurate near the ends, where asin would not.
    double cosX = std::sqrt(r10 * r10 + r11 * r11);
    double ax = std::atan2(-r12, cosX);
    double ay, az;
    // Close to vertical, all four inputs of these atan2 calls shrink towards zero and would yield
    // noise.
    if (cosX > 1e-7) {
        ay = std::atan2(r02, r22);
        az = std::atan2(r10, r11);
    } else {
        // Gimbal lock: only y - z (looking down) or y + z (looking up) is defined; put it all in y.
        double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        double r20 = 2.0 * (qx * qz - qw * qy);
        // With z taken as 0 the matrix is Ry * Rx, whose r00 is cos(y) and r20 is -sin(y).
        ay = std::atan2(-r20, r00);
        az = 0.0;
    }
    return {WrapDegrees(ax * kRadToDegD), WrapDegrees(ay * kRadToDegD), WrapDegrees(az * kRadToDegD)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    float m = axis.magnitude();
    // This limit is far below the one in normalized(), so an axis of length 1e-10 still gives a
    // rotation.
    if (m < 1e-30f || !std::isfinite(m)) return identity();
    double half = angleDeg * kDegToRadD * 0.5;
    // Dividing by m normalises the axis in the same step: 90 degrees about (0, 2, 0) gives y =
    // 0.7071, as for a unit axis.
    float s = static_cast<float>(std::sin(half)) / m;
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = normalized();
    float v = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (v < 1e-12f) {
        angleDeg = 0.0f;
        axis = Vector3::right();
        return;
    }
    // v is not negative, so a negative w gives an angle above 180: v = 0.7071 with w = -0.7071
    // gives 270.
    angleDeg = 2.0f * std::atan2(v, q.w) * Mathf::Rad2Deg;
    axis = Vector3(q.x / v, q.y / v, q.z / v);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    // normalized() returns an exact zero for too short a vector, so exact comparison is enough.
    if (a == Vector3::zero() || b == Vector3::zero()) return identity();
    float d = Vector3::Dot(a, b);
    // For opposite directions both the cross product and 1 + d vanish, leaving no axis, so one is
    // chosen explicitly.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::ProjectOnPlane(Vector3::up(), a);
        // Up has no part perpendicular to a when a is itself vertical; right then does.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::ProjectOnPlane(Vector3::right(), a);
        return AngleAxis(180.0f, axis);
    }
    // Half-way trick: the quaternion (a x b, 1 + a.b) normalised turns a onto b.
    Vector3 c = Vector3::Cross(a, b);
    // Forward to right has d = 0 and c = (0, 1, 0), giving (0, 0.7071, 0, 0.7071), a quarter turn
    // about up.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) return identity();
    Vector3 r = Vector3::Cross(upwards.normalized(), f);
    float rm = r.magnitude();
    // rm is the sine of the angle between the two directions; it is also 0 when upwards is too
    // short to normalise.
    if (rm < 1e-6f) return FromToRotation(Vector3::forward(), f);
    r /= rm;
    // f and r are perpendicular unit vectors by now, so u needs no normalising.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // q and -q are the same rotation; without the flip the blend could take the long way round.
    Quaternion bb = Dot(a, b) < 0.0f ? Scaled(b, -1.0f) : b;
    return Normalize(Sum(Scaled(a, 1.0f - t), Scaled(bb, t)));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion na = Normalize(a), nb = Normalize(b);
    float d = Dot(na, nb);
    if (d < 0.0f) {
        nb = Scaled(nb, -1.0f);
        d = -d;
    }
    // This also keeps a dot rounded above 1 out of acos, and a near-zero sine out of the divisions
    // below.
    if (d > 0.9995f) return LerpUnclamped(na, nb, t);  // nearly equal: lerp is exact enough and stable
    double theta = std::acos(static_cast<double>(d));
    double s = std::sin(theta);
    // The weights follow the arc: at theta = 90 degrees and t = 0.5 both are 0.7071.
    float wa = static_cast<float>(std::sin((1.0 - t) * theta) / s);
    float wb = static_cast<float>(std::sin(t * theta) / s);
    return Normalize(Sum(Scaled(na, wa), Scaled(nb, wb)));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero. Angle reports 0 below roughly 0.16 degrees, so such a small gap
    // closes at once.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a step of 30, t is 1/3. Only the upper end is capped, so a
    // negative step extrapolates away from the target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    // Dividing by the squared norm makes q * Inverse(q) the identity even when q is not unit.
    float n = Dot(q, q);
    if (n == 0.0f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // Abs treats q and -q as equal, and Min keeps rounding from pushing acos out of its domain.
    float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return d > 1.0f - kEpsilon ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    // A NaN or overflowed norm also ends as the identity, so bad input does not spread through the
    // blends.
    if (m < Mathf::Epsilon || !std::isfinite(m)) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

bool Quaternion::IsFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

}  // namespace engine
