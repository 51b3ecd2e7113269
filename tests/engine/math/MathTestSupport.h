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

// Same rotation: q and -q are equal.
inline testing::AssertionResult SameRotation(const engine::Quaternion& a, const engine::Quaternion& b,
                                             float tol = 1e-5f) {
    float d = std::fabs(engine::Quaternion::Dot(a, b));
    if (d > 1.0f - tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(a) << " vs " << testing::PrintToString(b)
                                       << " (|dot| " << d << ")";
}

inline float Norm(const engine::Quaternion& q) { return std::sqrt(engine::Quaternion::Dot(q, q)); }

}  // namespace mathtest
