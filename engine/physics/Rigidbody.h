#pragma once
// A rigid body: makes the colliders on its object and below it move together.
//
// Dynamic bodies (the default) fall, collide and are pushed; after each physics step they write
// their pose back to the transform. A body that comes to rest falls asleep and costs nothing
// until something wakes it: a moving body or kinematic body touching it, a force, a velocity,
// or its transform being set. Kinematic bodies follow their transforms every step and push
// dynamic bodies they move into.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class PhysicsWorld;
template <class T>
class FieldSet;

enum class ForceMode {
    Force,           // continuous force (mass * distance / time^2), spread over the next step
    Acceleration,    // continuous acceleration, whatever the mass
    Impulse,         // instant change of momentum
    VelocityChange,  // instant change of velocity, whatever the mass
};

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return massValue; }
    void SetMass(float value);
    // Linear drag: each step the velocity is multiplied by 1 / (1 + drag * dt).
    float drag() const { return dragValue; }
    void SetDrag(float value);
    float angularDrag() const { return angularDragValue; }
    void SetAngularDrag(float value);
    bool useGravity() const { return gravity; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return kinematic; }
    void SetIsKinematic(bool value);

    // Centre of mass in the body's local space (position and rotation of its transform, not
    // its scale). Until set it is the volume-weighted centre of the body's solid colliders.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& value);
    void ResetCenterOfMass();

    // Velocity of the centre of mass. Setting a velocity wakes the body; kinematic bodies
    // move only by their transform.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& value);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldSet<Rigidbody>& f);

private:
    friend class PhysicsWorld;
    void Changed(unsigned what);

    float massValue = 1.0f;
    float dragValue = 0.0f;
    float angularDragValue = 0.05f;
    bool gravity = true;
    bool kinematic = false;
    bool explicitCenterOfMass = false;
    Vector3 centerOfMassValue = Vector3::zero();

    PhysicsWorld* world = nullptr;
    uint32_t slot = 0;
};

}  // namespace engine
