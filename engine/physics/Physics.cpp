/*
 * Static entry points that check their arguments, look up the engine's PhysicsWorld and pass the
 * call on. A raycast without a world is simply a miss. RaycastHit stores the collider and works
 * out its body and transform when asked.
 */
#include "engine/physics/Physics.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// LayerMatrix masks layer numbers with 31, so without this check layer 32 would silently act on
// layer 0.
bool CheckLayer(int layer) {
    if (layer >= 0 && layer <= 31) return true;
    Debug::LogError("Physics: layer " + std::to_string(layer) + " is not between 0 and 31");
    return false;
}
}  // namespace

// Prefers the body's transform, so a hit on a child collider reports the object that moves as a
// whole.
Transform* RaycastHit::transform() const {
    if (!collider) return nullptr;
    Rigidbody* body = collider->attachedRigidbody();
    return body ? &body->transform() : &collider->transform();
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit, QueryTriggerInteraction triggers) {
    // Reset before the lookup, so a miss leaves an empty hit instead of the caller's earlier one.
    hit = RaycastHit{};
    PhysicsWorld* world = Engine::Current().FindService<PhysicsWorld>();
    if (!world) return false;
    return world->Raycast(origin, direction, maxDistance, layerMask, hit, triggers == QueryTriggerInteraction::Collide);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, hit, triggers);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!CheckLayer(layer1) || !CheckLayer(layer2)) return;
    Engine::Current().Service<PhysicsWorld>().SetLayerCollision(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // A bad layer reads as "not ignored", besides the logged error.
    if (!CheckLayer(layer1) || !CheckLayer(layer2)) return false;
    return !Engine::Current().Service<PhysicsWorld>().Matrix().Collides(layer1, layer2);
}

}  // namespace engine
