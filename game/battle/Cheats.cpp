#include "game/battle/Cheats.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Core::Cheats, "Cheats");

namespace Zelvo::Core {

void Cheats::Update() {
    if (!slime) {
        // The battle entry builds the player during its own start; take it once it is there.
        auto* input = engine::FindObjectOfType<Zelvo::Avatar::PlayerInput>();
        if (!input || !input->slime) return;
        slime = input->slime;
    }
    Zelvo::Avatar::Slime* s = slime.get();
    if (engine::Input::GetKey(engine::KeyCode::P)) s->Feed(1, FoodType::none);
    if (engine::Input::GetKey(engine::KeyCode::M)) s->Feed(-1, FoodType::none);
}

}  // namespace Zelvo::Core
