/*
 * Describes a light's data fields and ties its place in the render world to being enabled:
 * OnEnable adds it, OnDisable takes it out.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/RenderWorld.h"

GLOOPOLIS_COMPONENT(engine::Light, "Light");

namespace engine {

void Light::OnEnable() { Engine::Current().Service<RenderWorld>().Add(this); }

void Light::OnDisable() {
    // Without a render world there is nothing to leave.
    if (RenderWorld* w = Engine::Current().FindService<RenderWorld>()) w->Remove(this);
}

}  // namespace engine

// ---- field descriptions

void engine::Light::Describe(engine::FieldSet<Light>& f) {
    f.Field("lightType", &Light::lightType);
    f.Field("color", &Light::color);
    f.Field("intensity", &Light::intensity);
    f.Field("shadows", &Light::shadows);
}
