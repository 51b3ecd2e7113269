/*
 * Gives moving units an activity check, a road assignment that refuses null, and a rotation
 * towards a direction.
 */
#include "game/city/traffic/TrafficUnit.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "game/city/road/Road.h"

namespace Zelvo::Traffic {

bool TrafficUnit::Active() const { return gameObject().activeInHierarchy(); }

void TrafficUnit::Initialize(Road* graph) {
    if (!graph) throw std::logic_error("Traffic unit '" + gameObject().Path() + "': no road to move on");
    road = graph;
}

engine::Quaternion TrafficUnit::Facing(const engine::Vector3& direction, const engine::Quaternion& current) {
    // The limit applies to the squared length, so directions shorter than 0.000001 count as none.
    if (direction.sqrMagnitude() < 1e-12f) return current;
    return engine::Quaternion::LookRotation(direction);
}

}  // namespace Zelvo::Traffic
