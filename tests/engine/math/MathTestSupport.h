#pragma once
// gtest helpers for comparing math values with a tolerance and printing them on failure.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/math/Math.h"

namespace engine {
inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vector4& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "Q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace mathtest {

inline testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(a) << " vs " << testing::PrintToString(b)
                                       << " (tolerance " << tol << ")";
}

inline testing::AssertionResult Near(const engine::Vector2& a, const engine::Vector2& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
}

// Angle in degrees of the rotation that takes a to b (q and -q are the same rotation).
inline double RotationError(const engine::Quaternion& a, const engine::Quaternion& b) {
    // Im and re of conj(a) * b in double; atan2 makes the measure independent of the norms.
    double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double x = aw * bx - ax * bw - ay * bz + az * by;
    double y = aw * by - ay * bw - az * bx + ax * bz;
    double z = aw * bz - az * bw - ax * by + ay * bx;
    double w = aw * bw + ax * bx + ay * by + az * bz;
    return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 / 3.14159265358979323846;
}

inline testing::AssertionResult SameRotation(const engine::Quaternion& a, const engine::Quaternion& b,
                                             double tolDeg = 1e-3) {
    double e = RotationError(a, b);
    if (e <= tolDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(a) << " vs " << testing::PrintToString(b)
                                       << " differ by " << e << " degrees";
}

inline float Norm(const engine::Quaternion& q) { return std::sqrt(engine::Quaternion::Dot(q, q)); }

}  // namespace mathtest
