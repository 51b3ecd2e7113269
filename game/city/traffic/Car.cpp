#include "game/city/traffic/Car.h"

#include <limits>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "game/city/FoodCar.h"
#include "game/city/road/Road.h"

GLOOPOLIS_COMPONENT(Zelvo::Traffic::Car, "Car");

namespace Zelvo::Traffic {

using engine::Quaternion;
using engine::Vector3;

void Car::Describe(engine::FieldSet<Car>& f) {
    f.Field("speed", &Car::speed);
    f.Field("rayPointsFront", &Car::rayPointsFront);
    f.Field("foodCar", &Car::foodCar).Required();
}

void Car::SetCurrentPoint(int point) {
    currentPoint = point;
    pointsPassed.push_back(point);
}

void Car::Initialize(Road* graph) {
    if (!graph) throw std::logic_error("Car '" + gameObject().Path() + "': no road to drive on");
    for (size_t i = 0; i < rayPointsFront.size(); ++i)
        if (!rayPointsFront[i])
            throw std::logic_error("Car '" + gameObject().Path() + "': probe point " + std::to_string(i) +
                                   " of rayPointsFront is not set");
    // A battle's worth of nodes without growing the list while driving.
    pointsPassed.reserve(64);

    engine::Transform& t = transform();
    const Vector3 d = (graph->GetPointPosition(currentPoint) - t.position()).normalized();
    t.SetRotation(Facing(d, t.rotation()));
    frontPoint = t.position() + 8.0f * d;
    turnCounter = engine::Random::Range(3, 20);
    // On the road only once all is in place: a car that failed its set-up is never driven.
    TrafficUnit::Initialize(graph);
}

void Car::LogicUpdate() {
    if (!road) throw std::logic_error("Car '" + gameObject().Path() + "' is driven but was never put on a road");
    if (foodCar->HasEater()) return;  // stands still while it is being eaten

    Vector3 target = road->GetPointPosition(currentPoint);
    const float dx = frontPoint.x - target.x, dz = frontPoint.z - target.z;
    if (dx * dx + dz * dz < 0.1f) {
        UpdateWay();
        pointsPassed.push_back(currentPoint);
        target = road->GetPointPosition(currentPoint);
    }

    const float dt = engine::Time::deltaTime();
    const float step = speed * speedMultipler * dt;
    frontPoint = Vector3::MoveTowards(frontPoint, target, step);
    engine::Transform& t = transform();
    const Vector3 pos = t.position();
    const Quaternion rot = Quaternion::Lerp(t.rotation(), Facing(frontPoint - pos, t.rotation()),
                                            dt * speed * speedMultipler * 0.5f);
    t.SetPositionAndRotation(pos + (rot * Vector3::forward()) * step, rot);
}

// The candidates are the lanes leaving the node, in link order. Each one examined runs the turn
// countdown down; one examined at 0 or below is given the backward direction (so it loses to any
// other lane) and restarts the countdown. The lane whose direction is nearest to the car's
// forward wins; the first one wins ties.
void Car::UpdateWay() {
    const std::vector<int>* candidates = &road->GetDirConectios(currentPoint);
    // A node no lane leaves (broken car graph): turn back along whatever joins it, rather than
    // drive off the road.
    if (candidates->empty()) candidates = &road->GetAllConections(currentPoint);
    if (candidates->empty()) return;

    const Vector3 forward = transform().forward();
    const Vector3 here = road->GetPointPosition(currentPoint);
    int best = (*candidates)[0];
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int q : *candidates) {
        const Vector3 there = road->GetPointPosition(q);
        Vector3 direction;
        if (turnCounter <= 0) {
            direction = (here - there).normalized();
            turnCounter = engine::Random::Range(2, 20);
        } else {
            direction = (there - here).normalized();
            --turnCounter;
        }
        const float distance = Vector3::Distance(direction, forward);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = q;
        }
    }
    currentPoint = best;
}

float Car::ProbeLength() const { return 2.0f + 2.0f * engine::Mathf::Clamp01(speedMultipler); }

Car* Car::Probe() {
    ++probes;
    Car* blocker = nullptr;
    const float length = ProbeLength();
    for (engine::Transform* point : rayPointsFront) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(point->position(), point->forward(), length, engine::Physics::DefaultRaycastLayers,
                                      hit))
            continue;
        Car* other = hit.collider->gameObject().GetComponentInParent<Car>();
        // A probe turned back over the car's own body sees the car itself, which never blocks.
        if (other && other != this) {
            blocker = other;
            break;
        }
    }
    const Quaternion look = Facing(frontPoint - transform().position(), transform().rotation());
    for (engine::Transform* point : rayPointsFront) point->SetRotation(look);
    return blocker;
}

void Car::StartKeepDistance(float delay) {
    if (keepDistance.IsRunning()) StopRoutine(keepDistance);
    keepDistance = StartRoutine(CheckNextCar(delay));
}

engine::Routine Car::CheckNextCar(float delay) {
    co_await engine::WaitForSeconds(delay);
    waitTime = 0;
    for (;;) {
        if (waitTime < kMaxHold) {
            if (!Probe()) {
                speedMultipler = 1;
                waitTime = 0;
                co_await engine::WaitForSeconds(kProbeInterval);
            } else {
                speedMultipler = 0;
                waitTime += kHeldProbeInterval;
                co_await engine::WaitForSeconds(kHeldProbeInterval);
            }
        } else {
            speedMultipler = 1;
            waitTime = 0;
            co_await engine::WaitForSeconds(kBreakFreeTime);
        }
    }
}

}  // namespace Zelvo::Traffic
