#pragma once
// The slime's eating sense: a kinematic body with a trigger sphere. Every food whose collider
// starts touching the sphere is offered this slime as eater; every food that stops touching it
// is told so. Whether the slime eats is the food's decision. The trigger remembers what it
// touches, so that a slime leaving play (eaten) can leave every food at once: a deactivated
// trigger hears no exits.
#include <vector>

#include "engine/core/Ref.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class Rigidbody;
class SphereCollider;
class Collider;
}  // namespace engine
class Food;

namespace Zelvo::Avatar {

class Trigger : public AvatarComponent {
public:
    // Takes the body and the sphere of its own object and makes the body kinematic.
    void OnInitialized() override;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // The sphere's radius in the trigger's own units (looked up again if the reference was lost).
    float GetTriggerRadius();

    // Tells every food still touched that this slime left it, and forgets them.
    void LeaveAll();
    // The foods touched now (one entry per contact; entries of destroyed foods read null).
    const std::vector<engine::Ref<Food>>& Touching() const { return touching; }

    engine::Rigidbody* body() const { return rigidbody.get(); }
    engine::SphereCollider* sphere() const { return sphereCollider.get(); }

private:
    engine::Ref<engine::Rigidbody> rigidbody;
    engine::Ref<engine::SphereCollider> sphereCollider;
    std::vector<engine::Ref<Food>> touching;
};

}  // namespace Zelvo::Avatar
