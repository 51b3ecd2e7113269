#include "game/avatar/Size.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "game/profile/SlimeProgress.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Size, "Size");

namespace Zelvo::Avatar {

void Size::Describe(engine::FieldSet<Size>& f) { f.Field("triggerSphere", &Size::triggerSphere).Required(); }

void Size::OnInitialized() { MaxValue = 12; }

void Size::SetProperties(std::shared_ptr<const ::SlimeProgress> table, int level) {
    if (!table) throw std::logic_error("Size on '" + gameObject().Path() + "': no size table given");
    progress = std::move(table);
    TargetSize = progress->GetSizeByLevel(level);
    transform().SetLocalScale(engine::Vector3(TargetSize, TargetSize, TargetSize));
}

void Size::GrowTo(int level) { TargetSize = progress->GetSizeByLevel(level); }

float Size::Radius() const {
    return TargetSize * triggerSphere->radius();
}

void Size::FixedUpdate() {
    // Nothing to ease toward before the slime has set the size up: a fresh copy of a template
    // must not shrink to nothing while it waits for its set-up.
    if (!progress) return;
    const float t = engine::Mathf::Clamp(engine::Time::fixedDeltaTime() * 10.0f, 0.0f, 1.0f);
    const float s = transform().localScale().x;
    Value = s + (TargetSize - s) * t;
    transform().SetLocalScale(engine::Vector3(Value, Value, Value));
}

}  // namespace Zelvo::Avatar
