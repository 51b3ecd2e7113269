/*
 * Runs a car's time as food: LogicUpdate hands over to FeedEater, which calls Digestion to lower
 * `life` and then Die, which takes the car out of its chunk and deactivates it.
 */
#include "game/city/FoodCar.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(FoodCar, "FoodCar");

void FoodCar::LogicUpdate() {
    if (gameObject().activeSelf()) FeedEater();
}

// FeedEater calls this only while an eater that may eat the car is set, so `eater` is dereferenced
// unchecked.
void FoodCar::Digestion() {
    const float dt = engine::Time::deltaTime();
    life -= 2.0f * dt;
    engine::Transform& t = transform();
    t.SetLocalScale(engine::Vector3(life, life, life));
    const engine::Vector3 mouth = eater->position();
    const engine::Vector3 pos = engine::Vector3::Lerp(t.position(), mouth, engine::Mathf::Clamp01(3.0f * dt));
    // Nose to the eater; right on top of it the car keeps its heading.
    const engine::Vector3 toward = mouth - pos;
    const engine::Quaternion current = t.rotation();
    const engine::Quaternion facing =
        toward.sqrMagnitude() < 1e-12f ? current : engine::Quaternion::LookRotation(toward);
    t.SetPositionAndRotation(pos, engine::Quaternion::Lerp(current, facing, 3.0f * dt));
}

void FoodCar::Die() {
    ChunkLeft.Raise(*this);
    gameObject().SetActive(false);
}

// ---- field descriptions

void FoodCar::Describe(engine::FieldSet<FoodCar>&) {}
