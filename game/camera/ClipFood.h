#pragma once
// See-through food between the battle camera and the player's slime. A capsule trigger on the
// camera object (authored, its axis the camera's local forward) is stretched every physics step
// from the camera to the slime, kReach times the slime's radius wide; food inside it that is
// bigger than the slime (edible or not: it hides the slime all the same) is drawn with the
// see-through material, everything else normally. Food that leaves the capsule is drawn
// normally again at once. Drawn normally means with the food's own materials, each renderer its
// own (a building's walls, roof and windows differ); `standardMaterial` is only for a renderer
// that had no material.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"

class FoodStuff;
namespace engine {
class CapsuleCollider;
class Collider;
class Material;
class Transform;
}  // namespace engine
namespace Zelvo::Avatar {
class Slime;
}

class ClipFood : public engine::Component {
public:
    // The capsule's radius over the slime's radius.
    static constexpr float kReach = 1.6f;

    // ---- scene data
    std::shared_ptr<engine::Material> alphaMaterial;     // see-through
    std::shared_ptr<engine::Material> standardMaterial;  // for food renderers without a material of their own

    // ---- set by SetTarget
    engine::Ref<Zelvo::Avatar::Slime> slime;
    engine::Ref<engine::Transform> target;  // the slime's moving body

    // Foods overlapping the capsule, in order of entry (a food may be listed twice).
    std::vector<engine::Ref<FoodStuff>> inColission;

    // Binds the clipping to the player's slime. Throws std::logic_error when the object has no
    // capsule trigger.
    void SetTarget(Zelvo::Avatar::Slime& slime);

    engine::CapsuleCollider* capsule() const { return capsuleCollider; }

    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Describe(engine::FieldSet<ClipFood>& f);

private:
    static FoodStuff* FoodOf(engine::Collider& other);

    engine::CapsuleCollider* capsuleCollider = nullptr;
    bool targetSet = false;
};
