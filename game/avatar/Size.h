#pragma once
// Turns a slime's level into its visible size. TargetSize is the size of the current level
// (from the slime's size table); every physics step the body's uniform scale closes a fixed
// share of the gap to it (0.2 of it at a 0.02 s step), so a level-up reads as a quick swelling.
// Sizes are diameters in world units: an avatar is one unit across at scale 1.
#include <memory>

#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

class SlimeProgress;
namespace engine {
class SphereCollider;
}

namespace Zelvo::Avatar {

class Size : public AvatarComponent {
public:
    // The slime's trigger sphere (scene data); its radius is in the body's own units.
    engine::SphereCollider* triggerSphere = nullptr;

    float MaxValue = 12;    // size of the top speed
    float Value = 0;        // the eased, visible size (the body's uniform scale)
    float TargetSize = 0;   // size of the current level
    std::shared_ptr<const ::SlimeProgress> progress;

    void OnInitialized() override;
    // Takes the table and shows the level's size at once (no easing). Called by the slime
    // before any component is initialised.
    void SetProperties(std::shared_ptr<const ::SlimeProgress> table, int level);
    void GrowTo(int level);

    // World radius once the easing has caught up: TargetSize × the trigger sphere's radius.
    float Radius() const;

    void FixedUpdate() override;

    static void Describe(engine::FieldSet<Size>& f);
};

}  // namespace Zelvo::Avatar
