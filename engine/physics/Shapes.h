#pragma once
// Collider shapes in world space and the exact tests the physics world runs on them itself:
// overlap (trigger pairs, waking resting bodies), ray casts and bounds. Rigid-body contacts are
// Bullet's business (engine/backend/bullet).
#include <cstdint>

#include "engine/math/Vector3.h"

namespace engine::physics {

enum class ShapeKind : uint8_t { Sphere, Box, Capsule };

struct Aabb {
    Vector3 min = Vector3::zero();
    Vector3 max = Vector3::zero();

    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    Aabb Expanded(float m) const { return {min - Vector3(m, m, m), max + Vector3(m, m, m)}; }
};

struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Vector3 center = Vector3::zero();
    // Unit world directions of the shape's local x, y and z.
    Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    Vector3 halfExtents = Vector3::zero();  // box
    float radius = 0;                       // sphere, capsule
    float halfHeight = 0;                   // capsule: half the distance between the cap centres
    int axis = 1;                           // capsule: which of `axes` runs along it

    Vector3 SegmentStart() const { return center - axes[axis] * halfHeight; }
    Vector3 SegmentEnd() const { return center + axes[axis] * halfHeight; }
    Aabb Bounds() const;
};

// True when the shapes touch or are closer than `margin`.
bool Overlap(const WorldShape& a, const WorldShape& b, float margin = 0);

// True when p is strictly inside the shape.
bool Contains(const WorldShape& s, const Vector3& p);

// Ray from `origin` along the unit `direction`: the nearest entry point within maxDistance.
// A ray that starts inside the shape does not hit it.
bool Raycast(const WorldShape& s, const Vector3& origin, const Vector3& direction, float maxDistance,
             float& distance, Vector3& normal);

// Helpers, exposed for tests.
float SqDistPointSegment(const Vector3& p, const Vector3& a, const Vector3& b);
float SqDistSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2);
float SqDistPointBox(const Vector3& p, const WorldShape& box);
float SqDistSegmentBox(const Vector3& a, const Vector3& b, const WorldShape& box);

}  // namespace engine::physics
