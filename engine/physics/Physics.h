#pragma once
// Scene queries and the layer collision matrix, named as game code expects them.
#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point = Vector3::zero();
    Vector3 normal = Vector3::zero();  // outward surface normal at the point
    float distance = 0;                // from the ray's origin

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

// Whether queries see trigger colliders.
enum class QueryTriggerInteraction { Ignore, Collide };

class Physics {
public:
    // Every layer but "Ignore Raycast" (2).
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = ~0;

    // The nearest collider on the given layers that the ray enters within maxDistance.
    // Colliders the ray starts inside are not hit. Queries see the colliders as they stood
    // after the last physics step (and new ones as they were enabled).
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                        RaycastHit& hit, QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // The collision matrix starts as data/layers.json says; these change it for this engine.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

}  // namespace engine
