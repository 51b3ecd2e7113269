#pragma once
// Colliders: the shapes of physics objects. A collider without a Rigidbody on its object or a
// parent is static; one with a body moves with that body. Sizes and centres are in the
// object's own units and scale with its transform (a sphere by the largest scale component, a
// capsule's radius by the larger of the two across its axis).
//
// A collider takes part while it is enabled and its object is active. Disabling it,
// deactivating its object or destroying it ends its trigger pairs at once: the partners get
// OnTriggerExit before the call returns.
//
// What the physics world notices, and when: transforms (position, rotation, scale, parents'
// moves) at every physics step; shape settings at once. The object's layer is read when the
// collider is enabled and whenever it moves or its settings change. The body it belongs to is
// found when it is enabled and when a Rigidbody above it is enabled or disabled; re-parenting
// it under another body without that keeps its old body.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Shapes.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
template <class T>
class FieldSet;

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return trigger; }
    void SetIsTrigger(bool value);
    // Centre of the shape in the object's local space.
    Vector3 center() const { return centerValue; }
    void SetCenter(const Vector3& value);

    // The body this collider moves with (on its object or a parent), or null when static.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds of the shape as the transform stands now.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // The shape in world space from the current transform, and the shape's world rotation.
    virtual void ComputeShape(physics::WorldShape& out, Quaternion& rotation) const = 0;

protected:
    Collider() = default;
    // Tells the physics world that the shape's parameters changed.
    void ShapeChanged();
    template <class T>
    static void DescribeCollider(FieldSet<T>& f);
    // Transform pose used by every shape.
    void WorldFrame(Vector3& centre, Quaternion& rotation, Vector3& scale) const;

    Vector3 centerValue = Vector3::zero();

private:
    friend class PhysicsWorld;
    bool trigger = false;
    PhysicsWorld* world = nullptr;
    uint32_t slot = 0;
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radiusValue; }
    void SetRadius(float value);

    void ComputeShape(physics::WorldShape& out, Quaternion& rotation) const override;
    static void Describe(FieldSet<SphereCollider>& f);

private:
    float radiusValue = 0.5f;
};

class BoxCollider final : public Collider {
public:
    Vector3 size() const { return sizeValue; }
    void SetSize(const Vector3& value);

    void ComputeShape(physics::WorldShape& out, Quaternion& rotation) const override;
    static void Describe(FieldSet<BoxCollider>& f);

private:
    Vector3 sizeValue = Vector3::one();
};

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radiusValue; }
    void SetRadius(float value);
    // Full length including both caps; a height below twice the radius gives a sphere.
    float height() const { return heightValue; }
    void SetHeight(float value);
    // The local axis the capsule runs along: 0 x, 1 y, 2 z.
    int direction() const { return directionValue; }
    void SetDirection(int value);

    void ComputeShape(physics::WorldShape& out, Quaternion& rotation) const override;
    static void Describe(FieldSet<CapsuleCollider>& f);

private:
    float radiusValue = 0.5f;
    float heightValue = 2.0f;
    int directionValue = 1;
};

}  // namespace engine
