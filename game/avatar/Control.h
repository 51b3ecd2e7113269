#pragma once
// Who steers a slime: the player's joystick (PlayerInput) or a bot's AI. Both write the same two
// inputs of Move: a heading through SetDirection and a speed factor in NormalizeSpeed.
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class Move;

class Control : public AvatarComponent {
public:
    // The slime's movement, taken in OnInitialized (none for a slime that cannot move).
    Zelvo::Avatar::Move* move = nullptr;

    // Takes the slime's Move. Implementations call this first from their own OnInitialized.
    void OnInitialized() override;

    // World position of the movement object (this object's before initialisation).
    engine::Vector3 position() const;

    // The round is over: stop steering (called by Slime::EndGame).
    virtual void StopGame() = 0;
};

}  // namespace Zelvo::Avatar
