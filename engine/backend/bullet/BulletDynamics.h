#pragma once
// Rigid-body dynamics on Bullet. This header names no Bullet type: the physics world
// (engine/physics) drives bodies through opaque handles, and only BulletDynamics.cpp includes
// Bullet.
//
// The world here holds only what has to be simulated this step: awake dynamic bodies and the
// static, kinematic and sleeping bodies next to them. Everything else stays out, so Bullet's
// per-body passes never see resting bodies.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine::bullet {

enum class BodyType : uint8_t { Static, Kinematic, Dynamic };
enum class ShapeType : uint8_t { Sphere, Box, Capsule };

// One convex part of a body, in the body's frame (whose origin is the centre of mass).
struct ShapePart {
    ShapeType type = ShapeType::Sphere;
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
    Vector3 halfExtents = Vector3::zero();  // box
    float radius = 0;                       // sphere, capsule
    float halfHeight = 0;                   // capsule: half the distance between the cap centres
    int axis = 1;                           // capsule axis in the part's frame: 0 x, 1 y, 2 z
};

class Body;  // opaque; lives in BulletDynamics.cpp

class Dynamics {
public:
    explicit Dynamics(const Vector3& gravity);
    ~Dynamics();
    Dynamics(const Dynamics&) = delete;
    Dynamics& operator=(const Dynamics&) = delete;

    Body* CreateBody(BodyType type);
    void DestroyBody(Body* body);  // also takes it out of the world

    // Replaces the body's parts (a body without parts collides with nothing). Keeps pose,
    // velocity and sleep state. The mass properties are recomputed for dynamic bodies.
    void SetShape(Body* body, const ShapePart* parts, size_t count);
    // Any positive mass: bodies far heavier than Bullet's solver takes are handled (see
    // kMassScale in BulletDynamics.cpp); forces and impulses are in the same unit.
    // `shapeFollows`: SetShape comes next, before anything reads the body, and works the mass
    // in there; the mass properties are not worked out twice.
    void SetMass(Body* body, float mass, bool shapeFollows = false);
    // Collision filter: `group` holds the layer bits of the body's colliders, `mask` the layers
    // they collide with.
    void SetFilter(Body* body, uint32_t group, uint32_t mask);
    // Per-step velocity factors: v *= 1 / (1 + drag * dt) each step of dt.
    void SetDrag(Body* body, float linear, float angular, float dt);
    void SetGravityEnabled(Body* body, bool enabled);

    // Pose of the body frame (centre of mass). SetPose teleports (velocity kept).
    void SetPose(Body* body, const Vector3& position, const Quaternion& rotation);
    void GetPose(const Body* body, Vector3& position, Quaternion& rotation) const;
    // Kinematic bodies: where the body was at the last step and where it is now; the step
    // derives the body's velocity from the two, so it pushes what it moves into.
    void SetKinematicPoses(Body* body, const Vector3& fromPosition, const Quaternion& fromRotation,
                           const Vector3& toPosition, const Quaternion& toRotation);

    Vector3 LinearVelocity(const Body* body) const;
    void SetLinearVelocity(Body* body, const Vector3& v);
    Vector3 AngularVelocity(const Body* body) const;
    void ApplyCentralForce(Body* body, const Vector3& force);
    void ApplyCentralImpulse(Body* body, const Vector3& impulse);

    void AddToWorld(Body* body);
    void RemoveFromWorld(Body* body);
    bool InWorld(const Body* body) const;

    // Sleep state as Bullet sees it. Wake resets the body's rest timer.
    bool IsActive(const Body* body) const;
    void Wake(Body* body);
    void PutToSleep(Body* body);
    // Kinematic bodies wake what they touch only in steps in which they moved.
    void SetKinematicMoving(Body* body, bool moving);

    // One step of dt (no sub-stepping: the engine's fixed step drives it).
    void Step(float dt);
    size_t BodiesInWorld() const;

    // Bodies rest after `restTime` seconds below these speeds.
    static constexpr float kSleepLinearSpeed = 0.1f;
    static constexpr float kSleepAngularSpeed = 0.15f;
    static constexpr float kRestTime = 0.5f;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine::bullet
