/*
 * Finds where a ray enters a box by narrowing one parameter interval axis by axis; distance counts
 * in multiples of the direction's length.
 */
#include "engine/math/Bounds.h"

#include <cmath>
#include <utility>

namespace engine {

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slab test: intersect the ray's parameter interval with each axis' slab.
    Vector3 mn = min(), mx = max();
    float tNear = -Mathf::Infinity;
    float tFar = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis) {
        float o = ray.origin[axis];
        float d = ray.direction[axis];
        // A ray parallel to this slab either misses it or leaves the interval alone; dividing by d
        // could give infinities or NaN.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[axis] || o > mx[axis]) {
                distance = 0.0f;
                return false;
            }
            continue;
        }
        float t1 = (mn[axis] - o) / d;
        float t2 = (mx[axis] - o) / d;
        // A negative direction meets the max face first.
        if (t1 > t2) std::swap(t1, t2);
        tNear = Mathf::Max(tNear, t1);
        tFar = Mathf::Min(tFar, t2);
        if (tNear > tFar || tFar < 0.0f) {
            distance = 0.0f;
            return false;
        }
    }
    distance = Mathf::Max(tNear, 0.0f);
    return true;
}

}  // namespace engine
