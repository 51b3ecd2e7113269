#include "game/battle/Cheats.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/GameSettings.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Core::Cheats, "Cheats");

namespace Zelvo::Core {

void Cheats::Update() {
    if (!Zelvo::Game::CheatsEnabled) return;
    const bool feed = engine::Input::GetKey(engine::KeyCode::P);
    const bool starve = engine::Input::GetKey(engine::KeyCode::M);
    if (!feed && !starve) return;
    if (!slime) {
        // The battle entry builds the player during its own start; look it up only when a key
        // asks for it (a scene-wide search every frame cost more than the rest of a city frame).
        auto* input = engine::FindObjectOfType<Zelvo::Avatar::PlayerInput>();
        if (!input || !input->slime) return;
        slime = input->slime;
    }
    Zelvo::Avatar::Slime* s = slime.get();
    if (feed) s->Feed(1, FoodType::none);
    if (starve) s->Feed(-1, FoodType::none);
}

}  // namespace Zelvo::Core
