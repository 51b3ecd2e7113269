/*
 * Turns a collider's settings and its transform into a world-space shape and tells the physics
 * world about changes. While the collider is registered, `world` is set; the setters store a new
 * value and call ShapeChanged, which does nothing without a world because registration computes
 * the shape anyway. The ComputeShape overrides start from WorldFrame and multiply their sizes by
 * absolute scales, so a mirrored object still gets positive extents. Values from data go straight
 * into the fields through Describe, past the setters, and a negative size there is an error
 * instead of being clamped.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// For values from data: a negative number is reported as an error, and `out` is assigned only
// after the check. NonNegative below handles values set by code and replaces them instead.
void ReadNonNegative(const Json& j, float& out, const ReadContext& ctx) {
    float v = 0;
    FieldIO<float>::Read(j, v, ctx);
    if (v < 0) ctx.Fail("must not be negative, found " + std::to_string(v));
    out = v;
}

float NonNegative(const Component& c, const char* what, float v) {
    // Written as `v >= 0` so that NaN, for which the comparison is false, also ends up as 0.
    if (v >= 0) return v;
    Debug::LogWarning(std::string(what) + " of the collider on '" + c.gameObject().name + "' is negative (" +
                      std::to_string(v) + "); 0 is used");
    return 0;
}

// The axes carry rotation only; scale is already worked into the radius, extents and half height.
void SetAxes(physics::WorldShape& out, const Quaternion& rotation) {
    out.axes[0] = rotation * Vector3::right();
    out.axes[1] = rotation * Vector3::up();
    out.axes[2] = rotation * Vector3::forward();
}

}  // namespace

Collider::~Collider() {
    // Normally OnDisable has already taken it out; this only covers teardown without hooks.
    if (world) world->Unregister(*this, false);
}

void Collider::OnEnable() { Engine::Current().Service<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
    if (world) world->Unregister(*this);
}

void Collider::SetIsTrigger(bool value) {
    if (trigger == value) return;
    trigger = value;
    // The physics world keeps triggers and solids in separate grids, so this change refiles the
    // collider at once.
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& value) {
    if (centerValue == value) return;
    centerValue = value;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (world) world->ColliderChanged(*this);
}

// While registered, the answer is the body the world has on record, which can differ from the
// hierarchy after re-parenting. Otherwise the parents are searched now, starting with the
// collider's own object, and inactive or disabled bodies are passed over.
Rigidbody* Collider::attachedRigidbody() const {
    if (world) return world->AttachedBody(*this);
    for (const Transform* t = &transform(); t; t = t->parent()) {
        Rigidbody* r = t->gameObject().GetComponent<Rigidbody>();
        if (r && r->isActiveAndEnabled()) return r;
    }
    return nullptr;
}

// Computed from the transform at the time of the call, so it also works on a disabled collider and
// can be ahead of the box stored by the last physics step.
Bounds Collider::bounds() const {
    physics::WorldShape s;
    Quaternion q;
    ComputeShape(s, q);
    physics::Aabb b = s.Bounds();
    Bounds out;
    out.SetMinMax(b.min, b.max);
    return out;
}

void Collider::WorldFrame(Vector3& centre, Quaternion& rotation, Vector3& scale) const {
    const Transform& t = transform();
    centre = t.TransformPoint(centerValue);
    rotation = t.rotation();
    scale = t.lossyScale();
}

// Defined here and not in the header, so only collider types in this source file can instantiate
// it.
template <class T>
void Collider::DescribeCollider(FieldSet<T>& f) {
    f.Field("isTrigger", &Collider::trigger);
    f.Field("center", &Collider::centerValue);
}

// ---------------------------------------------------------------- sphere

void SphereCollider::SetRadius(float value) {
    // Clamped before the comparison: setting -1 on a sphere whose radius is already 0 warns but
    // triggers no shape change.
    value = NonNegative(*this, "radius", value);
    if (value == radiusValue) return;
    radiusValue = value;
    ShapeChanged();
}

void SphereCollider::ComputeShape(physics::WorldShape& out, Quaternion& rotation) const {
    Vector3 scale;
    WorldFrame(out.center, rotation, scale);
    out.kind = physics::ShapeKind::Sphere;
    // Radius 0.5 under scale (1, -3, 2) gives 1.5: the shape stays a sphere and takes the largest
    // stretch.
    out.radius = radiusValue * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    SetAxes(out, rotation);
}

void SphereCollider::Describe(FieldSet<SphereCollider>& f) {
    DescribeCollider(f);
    f.Custom("radius", [](SphereCollider& c, const Json& j, const ReadContext& ctx) {
        ReadNonNegative(j, c.radiusValue, ctx);
    });
}

// ---------------------------------------------------------------- box

void BoxCollider::SetSize(const Vector3& value) {
    // The components are clamped one by one: (2, -1, 4) becomes (2, 0, 4).
    Vector3 v(NonNegative(*this, "size x", value.x), NonNegative(*this, "size y", value.y),
              NonNegative(*this, "size z", value.z));
    if (v == sizeValue) return;
    sizeValue = v;
    ShapeChanged();
}

void BoxCollider::ComputeShape(physics::WorldShape& out, Quaternion& rotation) const {
    Vector3 scale;
    WorldFrame(out.center, rotation, scale);
    out.kind = physics::ShapeKind::Box;
    // Size (2, 1, 4) under scale (1, 2, -0.5) gives half extents (1, 1, 1).
    out.halfExtents = Vector3(sizeValue.x * std::abs(scale.x), sizeValue.y * std::abs(scale.y),
                              sizeValue.z * std::abs(scale.z)) *
                      0.5f;
    SetAxes(out, rotation);
}

void BoxCollider::Describe(FieldSet<BoxCollider>& f) {
    DescribeCollider(f);
    f.Custom("size", [](BoxCollider& c, const Json& j, const ReadContext& ctx) {
        Vector3 v;
        FieldIO<Vector3>::Read(j, v, ctx);
        if (v.x < 0 || v.y < 0 || v.z < 0) ctx.Fail("a box size must not be negative");
        c.sizeValue = v;
    });
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::SetRadius(float value) {
    value = NonNegative(*this, "radius", value);
    if (value == radiusValue) return;
    radiusValue = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    value = NonNegative(*this, "height", value);
    if (value == heightValue) return;
    heightValue = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int value) {
    // Refused instead of clamped, because ComputeShape uses the value as an index into the scale
    // vector.
    if (value < 0 || value > 2) {
        Debug::LogError("CapsuleCollider on '" + gameObject().name + "': direction " + std::to_string(value) +
                        " is not 0 (x), 1 (y) or 2 (z); it stays " + std::to_string(directionValue));
        return;
    }
    if (value == directionValue) return;
    directionValue = value;
    ShapeChanged();
}

void CapsuleCollider::ComputeShape(physics::WorldShape& out, Quaternion& rotation) const {
    Vector3 scale;
    WorldFrame(out.center, rotation, scale);
    // `a` is the capsule's own axis, `b` and `c` the two across it: direction 1 gives a = 1, b =
    // 2, c = 0.
    const int a = directionValue, b = (a + 1) % 3, c = (a + 2) % 3;
    out.kind = physics::ShapeKind::Capsule;
    out.axis = a;
    out.radius = radiusValue * std::max(std::abs(scale[b]), std::abs(scale[c]));
    float height = heightValue * std::abs(scale[a]);
    // Half of the straight part between the caps. At scale 1, radius 0.5 and height 2 give 1 - 0.5
    // = 0.5; height 0.8 would give -0.1 and becomes 0.
    out.halfHeight = std::max(0.0f, height * 0.5f - out.radius);
    SetAxes(out, rotation);
}

void CapsuleCollider::Describe(FieldSet<CapsuleCollider>& f) {
    DescribeCollider(f);
    f.Custom("radius", [](CapsuleCollider& c, const Json& j, const ReadContext& ctx) {
        ReadNonNegative(j, c.radiusValue, ctx);
    });
    f.Custom("height", [](CapsuleCollider& c, const Json& j, const ReadContext& ctx) {
        ReadNonNegative(j, c.heightValue, ctx);
    });
    f.Custom("direction", [](CapsuleCollider& c, const Json& j, const ReadContext& ctx) {
        int d = 1;
        FieldIO<int>::Read(j, d, ctx);
        if (d < 0 || d > 2) ctx.Fail("direction must be 0 (x), 1 (y) or 2 (z), found " + std::to_string(d));
        c.directionValue = d;
    });
}

}  // namespace engine

GLOOPOLIS_COMPONENT(engine::SphereCollider, "SphereCollider");
GLOOPOLIS_COMPONENT(engine::BoxCollider, "BoxCollider");
GLOOPOLIS_COMPONENT(engine::CapsuleCollider, "CapsuleCollider");
