#pragma once
// Base of everything that moves on a road graph: pedestrians and cars. Units have no engine
// callbacks of their own; the scene's updater (Nanny) collects them once and calls their logic
// every frame and physics step while they are active.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

class Road;

namespace Zelvo::Traffic {

class TrafficUnit : public engine::Component {
public:
    // The graph the unit moves on (set by Initialize; the road outlives its units).
    Road* road = nullptr;

    // The object and all its parents are active.
    bool Active() const;

    // One frame of logic.
    virtual void LogicUpdate() = 0;
    // One physics step of logic.
    virtual void LogicFixedUpdate() = 0;
    // Puts the unit on `road`. Throws std::logic_error for a missing road.
    virtual void Initialize(Road* road);

protected:
    // The rotation facing `direction`, or `current` when there is no direction to face: a unit
    // standing on its target keeps its heading instead of snapping to the world's +Z.
    static engine::Quaternion Facing(const engine::Vector3& direction, const engine::Quaternion& current);
};

}  // namespace Zelvo::Traffic
