/*
 * Simulates a point that lags behind the movement object and passes it to the body material.
 * DoShift advances its velocity and position on the slime's OnFixedUpdate, and ApllyShift writes
 * the result. Crown reads shiftPoint as well, so a change to the motion here also moves the crown.
 */
#include "game/avatar/effects/Shift.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Shift, "Shift");

namespace Zelvo::Avatar {

namespace {
const int kShiftId = engine::Material::PropertyToID("_Shift");

std::string ParentName(const engine::Component& c) {
    const engine::Transform* parent = c.transform().parent();
    return parent ? parent->gameObject().name : std::string();
}
}  // namespace

void Shift::Describe(engine::FieldSet<Shift>& f) {
    f.Field("shiftSpeed", &Shift::shiftSpeed);
    f.Field("deceleration", &Shift::deceleration);
}

// A step of 0.1 counts as 0.02 and one of 0.005 as 0.0166, which bounds both the movement and the
// damping per step.
float Shift::ClampedDeltaTime() { return engine::Mathf::Clamp(engine::Time::deltaTime(), 0.0166f, 0.02f); }

engine::Transform* Shift::MoveTransform() const {
    if (!slime) return nullptr;
    if (slime->Move) return &slime->Move->transform();
    return &slime->transform();
}

void Shift::OnInitialized() {
    bodyRenderer = GetComponent<engine::Renderer>();
    if (!bodyRenderer) engine::Debug::LogError("Put shift component with renderer.    " + ParentName(*this));
    initialized = true;
    ResetShift();
    ApllyShift();
    slime->OnFixedUpdate.Add(this, &Shift::DoShift);
}

void Shift::OnEnable() {
    // Enabling can come before OnInitialized, when there may be no slime to follow yet.
    if (!initialized) return;
    ResetShift();
    ApllyShift();
}

void Shift::OnDisable() { OnEnable(); }

void Shift::ResetShift() {
    if (const engine::Transform* t = MoveTransform()) shiftPoint = t->position();
    vectorSpeedShift = engine::Vector3::zero();
}

void Shift::DoShift() {
    const engine::Transform* t = MoveTransform();
    const float speed = slime->Move ? slime->Move->Speed : 0.0f;
    const engine::Vector3 d = t->position() - shiftPoint;
    // With a gap of 1, speed 5, shiftSpeed 6 and a 0.02 step, velocity gains 0.6, the point moves
    // 0.012 and damping leaves 0.5886. Velocity is updated before position, so the point moves
    // with the new value.
    vectorSpeedShift += shiftSpeed * (d * engine::Time::deltaTime() * speed);
    const float c = ClampedDeltaTime();
    shiftPoint += vectorSpeedShift * c;
    vectorSpeedShift -= vectorSpeedShift * deceleration * c;
    ApllyShift();
}

void Shift::ApllyShift() {
    engine::Renderer* r = bodyRenderer.get();
    const engine::Transform* t = MoveTransform();
    if (!r || !t) return;
    const engine::Vector3 local = t->InverseTransformPoint(shiftPoint);
    r->material()->SetVector(kShiftId, engine::Vector4(local.x, local.y, local.z, 0));
}

}  // namespace Zelvo::Avatar
