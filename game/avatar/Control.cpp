/*
 * Caches the slime's Move at initialisation and answers position queries from it, or from this
 * object when there is none.
 */
#include "game/avatar/Control.h"

#include "engine/core/Transform.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"

namespace Zelvo::Avatar {

void Control::OnInitialized() { move = slime ? slime->GetAvatarComponent<Zelvo::Avatar::Move>() : nullptr; }

engine::Vector3 Control::position() const { return move ? move->transform().position() : transform().position(); }

}  // namespace Zelvo::Avatar
