#pragma once
// The leader's crown: the object this component is on (a gold model in the avatar tree) shows
// while the slime's place is 0 and rides on the wobbling top of the body (the Shift point, or
// the squashed and leaning top when the body has BodyParts).
// Hidden until the place first becomes 0.
#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class Shift;
class BodyParts;

class Crown : public AvatarComponent {
public:
    Zelvo::Avatar::Shift* slimeShift = nullptr;
    // When the body carries its parts, the crown sits on the top they compute (squash included).
    Zelvo::Avatar::BodyParts* bodyParts = nullptr;

    void OnInitialized() override;
    // Shown for place 0, hidden otherwise.
    void UpdatePlace(int place);
    // Every frame: follows the wobble point (the slime's position without a Shift).
    void UpdatePosition();

    static void Describe(engine::FieldSet<Crown>&);
};

}  // namespace Zelvo::Avatar
