/*
 * Holds a body's settings and passes everything that needs simulation to the physics world. A
 * setter stores a value only when it differs from the old one, then reports through Changed which
 * group is out of date: kMass, kType or kShape. Enabling registers the body, and disabling or
 * destroying it unregisters it while `world` is set. Without a world the settings are still
 * stored, but velocities and forces are dropped, and velocity reads as zero.
 */
#include "engine/physics/Rigidbody.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
constexpr float kMinMass = 1e-7f;

// With `inclusive` the limit itself passes: a drag of 0 is accepted, while a mass of 0 fails.
void ReadAtLeast(const Json& j, float& out, float least, bool inclusive, const char* rule, const ReadContext& ctx) {
    float v = 0;
    FieldIO<float>::Read(j, v, ctx);
    if (inclusive ? v < least : v <= least) ctx.Fail(std::string(rule) + ", found " + std::to_string(v));
    out = v;
}
}  // namespace

// A body destroyed while `world` is still set has to leave it first, or the world could be left
// with a dead object.
Rigidbody::~Rigidbody() {
    if (world) world->Unregister(*this);
}

void Rigidbody::OnEnable() { Engine::Current().Service<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable() {
    if (world) world->Unregister(*this);
}

void Rigidbody::Changed(unsigned what) {
    if (world) world->BodyChanged(*this, what);
}

void Rigidbody::SetMass(float value) {
    // The negated comparison also catches NaN, which a plain value < kMinMass would let through.
    if (!(value >= kMinMass)) {
        Debug::LogWarning("Rigidbody on '" + gameObject().name + "': mass " + std::to_string(value) +
                          " is not positive; " + std::to_string(kMinMass) + " is used");
        value = kMinMass;
    }
    // Compared after the replacement, so a second SetMass(0) finds kMinMass already stored and
    // does not notify the world again.
    if (value == massValue) return;
    massValue = value;
    Changed(PhysicsWorld::kMass);
}

void Rigidbody::SetDrag(float value) {
    if (value < 0) value = 0;
    if (value == dragValue) return;
    dragValue = value;
    Changed(PhysicsWorld::kMass);
}

void Rigidbody::SetAngularDrag(float value) {
    if (value < 0) value = 0;
    if (value == angularDragValue) return;
    angularDragValue = value;
    Changed(PhysicsWorld::kMass);
}

void Rigidbody::SetUseGravity(bool value) {
    if (value == gravity) return;
    gravity = value;
    Changed(PhysicsWorld::kMass);
}

void Rigidbody::SetIsKinematic(bool value) {
    if (value == kinematic) return;
    kinematic = value;
    Changed(PhysicsWorld::kType);
}

Vector3 Rigidbody::centerOfMass() const {
    if (explicitCenterOfMass) return centerOfMassValue;
    return world ? world->AutomaticCenterOfMass(*this) : Vector3::zero();
}

void Rigidbody::SetCenterOfMass(const Vector3& value) {
    // The flag is part of the test: setting zero on a new body equals the stored value, yet must
    // still switch off the automatic centre.
    if (explicitCenterOfMass && value == centerOfMassValue) return;
    explicitCenterOfMass = true;
    centerOfMassValue = value;
    Changed(PhysicsWorld::kShape);
}

void Rigidbody::ResetCenterOfMass() {
    if (!explicitCenterOfMass) return;
    // The old value stays stored but is ignored, since centerOfMass() looks at the flag first.
    explicitCenterOfMass = false;
    Changed(PhysicsWorld::kShape);
}

Vector3 Rigidbody::velocity() const { return world ? world->Velocity(*this) : Vector3::zero(); }

void Rigidbody::SetVelocity(const Vector3& value) {
    if (world) world->SetVelocity(*this, value);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (world) world->AddForce(*this, force, mode);
}

bool Rigidbody::IsSleeping() const { return world && world->IsSleeping(*this); }

void Rigidbody::WakeUp() {
    if (world) world->WakeUp(*this);
}

void Rigidbody::Describe(FieldSet<Rigidbody>& f) {
    // These readers write the fields directly and do not go through the setters, so nothing here
    // calls Changed.
    f.Custom("mass", [](Rigidbody& rb, const Json& j, const ReadContext& ctx) {
        ReadAtLeast(j, rb.massValue, 0, false, "mass must be positive", ctx);
    });
    f.Custom("drag", [](Rigidbody& rb, const Json& j, const ReadContext& ctx) {
        ReadAtLeast(j, rb.dragValue, 0, true, "drag must not be negative", ctx);
    });
    f.Custom("angularDrag", [](Rigidbody& rb, const Json& j, const ReadContext& ctx) {
        ReadAtLeast(j, rb.angularDragValue, 0, true, "angularDrag must not be negative", ctx);
    });
    f.Field("useGravity", &Rigidbody::gravity);
    f.Field("isKinematic", &Rigidbody::kinematic);
}

}  // namespace engine

GLOOPOLIS_COMPONENT(engine::Rigidbody, "Rigidbody");
