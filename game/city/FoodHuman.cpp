#include "game/city/FoodHuman.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(FoodHuman, "FoodHuman");

void FoodHuman::LogicUpdate() {
    if (gameObject().activeSelf()) FeedEater();
}

void FoodHuman::Digestion() {
    const float dt = engine::Time::deltaTime();
    life -= 4.0f * dt;
    engine::Transform& t = transform();
    const engine::Vector3 mouth = eater->position();
    const engine::Vector3 pos = engine::Vector3::Lerp(t.position(), mouth, engine::Mathf::Clamp01(3.0f * dt));
    // Back to the eater: facing from the eater toward the person. Right on top of the eater
    // there is no such direction, and the person keeps its heading.
    const engine::Vector3 away = pos - mouth;
    const engine::Quaternion current = t.rotation();
    const engine::Quaternion facing = away.sqrMagnitude() < 1e-12f ? current : engine::Quaternion::LookRotation(away);
    t.SetPositionAndRotation(pos, engine::Quaternion::Lerp(current, facing, 3.0f * dt));
}

void FoodHuman::Die() {
    ChunkLeft.Raise(*this);
    gameObject().SetActive(false);
}

// ---- field descriptions

void FoodHuman::Describe(engine::FieldSet<FoodHuman>&) {}
