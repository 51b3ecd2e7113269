#pragma once
// A car of the road traffic. It chases a steering point (`frontPoint`) that runs ahead of it
// along the lanes of the car graph at the car's own speed, which rounds the corners. At every
// node it takes the lane nearest to straight on, except that now and then a countdown makes it
// take another one. It keeps its distance with a routine that probes the road ahead every
// 0.1 s (0.5 s while held up) and, after 3 s held up in a row, drives on for 1 s without
// probing so that two cars blocking each other break free. While its food has an eater it
// stands still; once eaten its object leaves play and the routine ends with it.
//
// Data (car templates):
//   { "type": "Car", "speed": 4, "rayPointsFront": ["ProbeL", "ProbeC", "ProbeR"], "foodCar": "." }
// The probe points are children at the car's front, inside its own collider (a ray that starts
// inside a collider does not see it); the food component sits on the car's own object.
#include <vector>

#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/city/traffic/TrafficUnit.h"

class FoodCar;
namespace engine {
class Transform;
}

namespace Zelvo::Traffic {

class Car : public TrafficUnit {
public:
    // Driving speed in units per second.
    float speed = 1;
    // Probe points at the car's front; each casts its ray along its own forward.
    std::vector<engine::Transform*> rayPointsFront;
    FoodCar* foodCar = nullptr;
    // The node the car is heading for.
    int currentPoint = -1;
    // The steering target that runs ahead of the car along the road.
    engine::Vector3 frontPoint = engine::Vector3(1, 1, 1);
    // Countdown to the next forced turn.
    int turnCounter = 5;
    // 1 while driving, 0 while held up by the car ahead.
    float speedMultipler = 1;
    // Every node the car has headed for, in order; only appended.
    std::vector<int> pointsPassed;

    // How far a probe sees while driving (held up: half of it, see ProbeLength()).
    static constexpr float kProbeReach = 4.0f;
    static constexpr float kProbeInterval = 0.1f;
    static constexpr float kHeldProbeInterval = 0.5f;
    // Held up this long in a row, the car drives on for kBreakFreeTime without probing.
    static constexpr float kMaxHold = 3.0f;
    static constexpr float kBreakFreeTime = 1.0f;

    void SetCurrentPoint(int point);
    // Starts the spacing routine after `delay` seconds (a running one is replaced).
    void StartKeepDistance(float delay);

    // Faces the node it heads for (set currentPoint first), puts the steering point 8 units
    // ahead and starts the turn countdown. Throws std::logic_error for a missing food
    // component or probe point, std::out_of_range for a node the road does not have.
    void Initialize(Road* road) override;
    void LogicUpdate() override;
    void LogicFixedUpdate() override {}

    // One probe of the road ahead: the first car a probe ray hits, in probe order (none: null);
    // then every probe point is turned toward the steering point.
    Car* Probe();
    float ProbeLength() const;

    // ---- for diagnostics and tests
    int ProbeCount() const { return probes; }
    bool IsKeepingDistance() const { return keepDistance.IsRunning(); }

    static void Describe(engine::FieldSet<Car>& f);

private:
    // Picks the next node at currentPoint (see Car.cpp).
    void UpdateWay();
    engine::Routine CheckNextCar(float delay);

    engine::RoutineHandle keepDistance;
    float waitTime = 0;
    int probes = 0;
};

}  // namespace Zelvo::Traffic
