#pragma once
// The scene's updater: drives every food that is being eaten (DynamicObject) and every traffic
// unit, once per frame and once per physics step, instead of engine callbacks on each of them.
// Foods join by raising AddToUpdateList and leave by raising RemoveFromUpdateList; removals
// take effect at the end of the next frame update, so the list never changes while it is
// walked. Traffic units are collected once, in Initialize.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/city/DynamicObject.h"

namespace Zelvo::Traffic {
class TrafficUnit;
}

class Nanny : public engine::Component {
public:
    // The updater initialised last (reads null once it is gone).
    inline static engine::Ref<Nanny> instance;

    // Takes over as `instance`, subscribes to every active DynamicObject of the scene and
    // collects every active traffic unit. Objects created later are not subscribed.
    void Initialize();
    // Appends `obj` (duplicates allowed: it is then updated once per occurrence).
    void AddToUpdateList(DynamicObject& obj);
    // Queues one removal of `obj` when it is listed; ignored otherwise.
    void LeaveUpdateList(DynamicObject& obj);
    // Subscribes this updater to the two requests of `obj`.
    void ProcessDynamicObject(DynamicObject& obj);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    // ---- for diagnostics and tests
    size_t DynamicObjectCount() const { return dynamicObjects.size(); }
    // How many times `obj` is listed.
    int CountOf(const DynamicObject& obj) const;
    size_t PendingRemovalCount() const { return toRemove.size(); }
    size_t UnitCount() const { return units.size(); }

private:
    struct Entry {
        DynamicObject* object;
        std::shared_ptr<engine::LifeToken> life;  // of the scene object behind it, when it is one
        bool Alive() const { return !life || life->alive; }
    };
    void ApplyRemovals();

    std::vector<Entry> dynamicObjects;
    std::vector<DynamicObject*> toRemove;
    std::vector<engine::Ref<Zelvo::Traffic::TrafficUnit>> units;
};
