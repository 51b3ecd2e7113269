#pragma once
// The physics world of one engine: an engine module made when the first collider or body is
// enabled. Each physics step it
//   1. picks up what moved: transforms are compared with what the world last saw (changeCount),
//      so resting objects cost one comparison;
//   2. wakes resting dynamic bodies that a moving kinematic body or moved static collider
//      touches;
//   3. steps Bullet with only the awake dynamic bodies and what lies next to them (sleeping
//      bodies live outside Bullet, in a grid over the ground plane);
//   4. writes the awake bodies' poses back to their transforms;
//   5. finds trigger pairs that began or ended, testing only the colliders that moved, and
//      delivers OnTriggerExit then OnTriggerEnter in a fixed order (by the order in which the
//      colliders were enabled), so a seed and an input script give the same events every run.
//
// Its parts: TriggerPairs keeps the trigger pairs and orders and sends their events (it knows
// colliders only by slot and serial, and needs no dynamics backend); RestingBodies decides which
// bodies the backend holds (awake ones and their guests) and hands bodies over to it and back;
// the world itself keeps registration, shapes, dirty tracking, ray casts and the step.
//
// Trigger rule: a pair of colliders on colliding layers, at least one a trigger, not on the same
// body or object, raises OnTriggerEnter when they start to overlap and OnTriggerExit when they
// stop, on the components of both colliders' objects and of their bodies' objects. A collider
// that is disabled, deactivated or destroyed ends its pairs with OnTriggerExit at once, inside
// that call, so no handler ever sees a partner that is gone.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
struct RaycastHit;
enum class ForceMode;
namespace physics {
class LayerMatrix;
}

class PhysicsWorld final : public EngineModule {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's world: Engine::Service<PhysicsWorld>() (made on first use), FindService.

    void OnFixedStep(float dt) override;
    void OnSceneUnloaded() override;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, RaycastHit& hit,
                 bool hitTriggers);
    const physics::LayerMatrix& Matrix() const;
    void SetLayerCollision(int layer1, int layer2, bool collide);

    struct Stats {
        size_t colliders = 0;
        size_t bodies = 0;
        size_t awakeBodies = 0;
        size_t bulletBodies = 0;   // bodies Bullet holds this step (awake ones and their neighbours)
        size_t triggerPairs = 0;
        size_t movedColliders = 0;  // colliders that moved in the last step
    };
    Stats GetStats() const;

    // ---- called by the components
    void Register(Collider& c);
    // deliverExits false: only for a collider that is being torn down without OnDisable.
    void Unregister(Collider& c, bool deliverExits = true);
    void ColliderChanged(Collider& c);
    Rigidbody* AttachedBody(const Collider& c) const;

    enum BodyChange : unsigned { kMass = 1, kShape = 2, kType = 4 };
    void Register(Rigidbody& rb);
    void Unregister(Rigidbody& rb);
    void BodyChanged(Rigidbody& rb, unsigned what);
    Vector3 Velocity(const Rigidbody& rb) const;
    void SetVelocity(Rigidbody& rb, const Vector3& v);
    void AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode);
    bool IsSleeping(const Rigidbody& rb) const;
    void WakeUp(Rigidbody& rb);
    Vector3 AutomaticCenterOfMass(const Rigidbody& rb) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
