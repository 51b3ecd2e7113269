#pragma once
// A trigger volume on some avatars that pulls food in: static food that is in play, cars, and
// pedestrians the slime is big enough to eat are listed when they enter it (never slimes), and
// every frame each listed food the slime can eat covers the fraction frame time of its gap to
// the magnet. Food the slime cannot eat (or that left play) drops off the list after the pass.
// A food that leaves the volume stays listed while it is in play.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

class Food;
namespace engine {
class Collider;
}

namespace Zelvo::Avatar {

class Magnet : public AvatarComponent {
public:
    std::vector<engine::Ref<Food>> magnetedFood;

    // Makes the collider of this object a trigger (throws std::logic_error without one) and
    // subscribes Magnetise to the slime's OnUpdate. On a menu preview (no colliders) it stays idle.
    void OnInitialized() override;
    void Magnetise();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Describe(engine::FieldSet<Magnet>&);

private:
    static Food* FoodOf(engine::Collider& other);
};

}  // namespace Zelvo::Avatar
