#include "game/avatar/effects/RotateObject.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::RotateObject, "RotateObject");

namespace Zelvo::Avatar {

void RotateObject::Describe(engine::FieldSet<RotateObject>& f) {
    f.Field("Axis", &RotateObject::Axis);
    f.Field("Speed", &RotateObject::Speed);
}

void RotateObject::Update() {
    // World axes: the turn is applied on the left of the current rotation.
    const engine::Vector3 e = Axis * (engine::Time::deltaTime() * Speed);
    transform().SetRotation(engine::Quaternion::Euler(e) * transform().rotation());
}

}  // namespace Zelvo::Avatar
