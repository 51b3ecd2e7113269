#include "game/city/Nanny.h"

#include <algorithm>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/city/traffic/TrafficUnit.h"

GLOOPOLIS_COMPONENT(Nanny, "Nanny");

void Nanny::Awake() {
    // Enough for every food a battle eats at once; growing later is allowed, just not per frame.
    dynamicObjects.reserve(128);
    toRemove.reserve(32);
}

void Nanny::Initialize() {
    instance = this;
    for (DynamicObject* obj : engine::FindObjectsOfType<DynamicObject>()) ProcessDynamicObject(*obj);
    units.clear();
    for (Zelvo::Traffic::TrafficUnit* unit : engine::FindObjectsOfType<Zelvo::Traffic::TrafficUnit>())
        units.emplace_back(unit);
}

void Nanny::ProcessDynamicObject(DynamicObject& obj) {
    obj.AddToUpdateList.Add(this, &Nanny::AddToUpdateList);
    obj.RemoveFromUpdateList.Add(this, &Nanny::LeaveUpdateList);
}

void Nanny::AddToUpdateList(DynamicObject& obj) {
    std::shared_ptr<engine::LifeToken> life;
    if (auto* sceneObject = dynamic_cast<engine::Object*>(&obj)) life = sceneObject->Life();
    dynamicObjects.push_back(Entry{&obj, std::move(life)});
}

void Nanny::LeaveUpdateList(DynamicObject& obj) {
    if (CountOf(obj) > 0) toRemove.push_back(&obj);
}

int Nanny::CountOf(const DynamicObject& obj) const {
    return static_cast<int>(
        std::count_if(dynamicObjects.begin(), dynamicObjects.end(), [&](const Entry& e) { return e.object == &obj; }));
}

void Nanny::Update() {
    // Walk by index over the length at the start: an object added from inside an update is
    // updated from the next frame on, and a growing list never invalidates the walk.
    const size_t count = dynamicObjects.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = dynamicObjects[i];
        if (e.Alive()) e.object->LogicUpdate();
    }
    for (size_t i = 0; i < units.size(); ++i) {
        Zelvo::Traffic::TrafficUnit* unit = units[i].get();
        if (unit && unit->Active()) unit->LogicUpdate();
    }
    ApplyRemovals();
}

void Nanny::FixedUpdate() {
    const size_t count = dynamicObjects.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = dynamicObjects[i];
        if (e.Alive() && e.object->Active()) e.object->LogicFixedUpdate();
    }
    for (size_t i = 0; i < units.size(); ++i) {
        Zelvo::Traffic::TrafficUnit* unit = units[i].get();
        if (unit && unit->Active()) unit->LogicFixedUpdate();
    }
}

void Nanny::ApplyRemovals() {
    for (DynamicObject* obj : toRemove) {
        auto it = std::find_if(dynamicObjects.begin(), dynamicObjects.end(), [&](const Entry& e) { return e.object == obj; });
        if (it != dynamicObjects.end()) dynamicObjects.erase(it);
    }
    toRemove.clear();
    // A destroyed object can no longer ask to leave: drop it here instead.
    std::erase_if(dynamicObjects, [](const Entry& e) { return !e.Alive(); });
}
