/*
 * Sets up a wandering walker and moves it one frame at a time. Initialize picks the starting node,
 * finds the animator and body renderer that LogicUpdate relies on, and joins the road as its last
 * step. Each frame first checks for arrival and picks the next hop, then moves in one of two ways
 * depending on whether the body renderer is visible.
 */
#include "game/city/traffic/Pedestrian.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "game/city/FoodHuman.h"
#include "game/city/road/Road.h"

GLOOPOLIS_COMPONENT(Zelvo::Traffic::Pedestrian, "Pedestrian");

namespace Zelvo::Traffic {

using engine::Quaternion;
using engine::Vector3;

void Pedestrian::Describe(engine::FieldSet<Pedestrian>& f) {
    f.Field("speed", &Pedestrian::speed);
    f.Field("foodHuman", &Pedestrian::foodHuman).Required();
    f.Field("controller", &Pedestrian::controller);
}

void Pedestrian::Initialize(Road* graph) {
    if (!graph) throw std::logic_error("Pedestrian '" + gameObject().Path() + "': no road to walk on");
    const std::string where = "Pedestrian '" + gameObject().Path() + "'";
    if (graph->nodes.empty()) throw std::logic_error(where + ": road '" + graph->gameObject().Path() + "' has no nodes");

    engine::Transform& t = transform();
    currentPoint = graph->NearestNode(t.position());
    lastPoint = graph->FindNextPoint(currentPoint, -1);  // a random neighbour: the first step goes elsewhere
    target = graph->GetPointPosition(currentPoint);
    dastination = engine::Vector2(target.x, target.z);
    dir = (target - t.position()).normalized();
    t.SetRotation(Facing(dir, t.rotation()));

    animator = GetComponentInChildren<engine::Animator>(true);
    if (!animator) throw std::logic_error(where + ": no Animator in its tree (the body model carries one)");
    animator->SetRuntimeAnimatorController(controller);

    renderer = nullptr;
    for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true)) {
        const bool body = dynamic_cast<engine::SkinnedMeshRenderer*>(r) != nullptr;
        // With several skinned parts all stay enabled, and the last one found becomes the renderer
        // whose visibility LogicUpdate tests.
        r->SetEnabled(body);
        if (body) renderer = r;
    }
    if (!renderer) throw std::logic_error(where + ": no SkinnedMeshRenderer in its tree (the body model's parts)");
    // On the road only once all is in place: a pedestrian that failed its set-up is never driven.
    TrafficUnit::Initialize(graph);
}

void Pedestrian::LogicUpdate() {
    if (!road) throw std::logic_error("Pedestrian '" + gameObject().Path() + "' is driven but was never put on a road");
    if (foodHuman->HasEater()) return;  // stands still while it is being eaten

    engine::Transform& t = transform();
    const Vector3 pos = t.position();
    // dastination keeps the ground plane, so its y is a world z. Height is ignored, and the
    // squared limit 0.2 means arrival within about 0.45 units.
    const float dx = pos.x - dastination.x, dz = pos.z - dastination.y;
    if (dx * dx + dz * dz < 0.2f) {
        // The order matters: the choice needs the node before this one, and lastPoint must take
        // the old currentPoint before that is overwritten.
        const int next = road->FindNextPoint(currentPoint, lastPoint);
        lastPoint = currentPoint;
        currentPoint = next;
        target = road->RandomV3InPointRadius(next);
        dastination = engine::Vector2(target.x, target.z);
        dir = (target - pos).normalized();
    }

    const float dt = engine::Time::deltaTime();
    if (!renderer->isVisible()) {
        // Off screen: the cheap walk, straight to the target without animation.
        t.SetPosition(Vector3::MoveTowards(pos, target, speed * dt));
        if (animator->enabled()) animator->SetEnabled(false);
        return;
    }
    if (!animator->enabled()) {
        animator->SetEnabled(true);
        // The off-screen walk never turns the body, so it snaps to the walking direction once when
        // it reappears.
        t.SetRotation(Facing(dir, t.rotation()));
    }
    dir = (target - pos).normalized();
    // At 60 frames per second this blends about 7% of the way per frame. The step follows the
    // blended heading, not the straight line to the target, so the path curves.
    const Quaternion rot = Quaternion::Lerp(Quaternion::LookRotation(t.forward()), Facing(dir, t.rotation()), 4.0f * dt);
    t.SetPositionAndRotation(pos + (rot * Vector3::forward()) * (speed * dt), rot);
}

}  // namespace Zelvo::Traffic
