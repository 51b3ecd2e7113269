#pragma once
// Debug feeding: while P is held the player's slime is fed 1 point a frame, while M is held
// 1 point is taken away (type `none`). The player is looked up once its input exists. Only with
// cheats on (Zelvo::Game::CheatsEnabled, the `--cheats` option).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::Core {

class Cheats : public engine::Component {
public:
    void Update() override;
    Zelvo::Avatar::Slime* Target() const { return slime.get(); }

private:
    engine::Ref<Zelvo::Avatar::Slime> slime;
};

}  // namespace Zelvo::Core
