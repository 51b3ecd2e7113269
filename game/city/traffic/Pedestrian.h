#pragma once
// A pedestrian of the road traffic. It wanders the people graph at random, one hop at a time,
// never turning back at a node with more than one link (at a dead end it does turn back), and
// heads for a random point on the circle of each node it walks to. On screen it turns smoothly
// and plays its walk; off screen it slides straight to its target without animation. While its
// food has an eater it stands still; once eaten its object leaves play.
//
// Object tree: the pedestrian root (this component, FoodHuman, FoodPreset "Human", a trigger
// collider) with one body model attached under it at set-up. The body model carries an Animator
// and its parts are SkinnedMeshRenderers; any other renderer in the tree is switched off.
//
// Data (the pedestrian root template):
//   { "type": "Pedestrian", "speed": 1.1, "foodHuman": ".",
//     "controller": { "defaultState": "Walk", "states": [ { "name": "Walk", "length": 0.5,
//                     "loop": true, "tracks": [ { "path": ".", "property": "localPosition.y",
//                     "curve": [[0, 0], [0.25, 0.06], [0.5, 0]] } ] } ] } }
// Track paths are relative to the body model's root, where the Animator sits.
#include "engine/animation/Animator.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/city/traffic/TrafficUnit.h"

class FoodHuman;
namespace engine {
class Renderer;
}

namespace Zelvo::Traffic {

class Pedestrian : public TrafficUnit {
public:
    // Walking speed in units per second.
    float speed = 1;
    FoodHuman* foodHuman = nullptr;
    // The walking animation set, given to the body's Animator at set-up.
    engine::AnimatorController controller;
    // The body renderer that tells whether the pedestrian is on screen (found at set-up).
    engine::Renderer* renderer = nullptr;
    // The animation controller in the pedestrian's tree (found at set-up).
    engine::Animator* animator = nullptr;
    // The node left and the node walked to.
    int lastPoint = -1;
    int currentPoint = -1;
    // Walking direction.
    engine::Vector3 dir = engine::Vector3::zero();
    // The point walked to, and the same on the ground plane (x, z).
    engine::Vector3 target = engine::Vector3::zero();
    engine::Vector2 dastination = engine::Vector2(0, 0);

    // Starts at the node nearest to the pedestrian, facing it; hands the walk to the body's
    // Animator and switches the body renderers on. Throws std::logic_error for a missing food
    // component, an empty graph, or a tree without an Animator or a SkinnedMeshRenderer.
    void Initialize(Road* road) override;
    void LogicUpdate() override;
    void LogicFixedUpdate() override {}

    static void Describe(engine::FieldSet<Pedestrian>& f);
};

}  // namespace Zelvo::Traffic
