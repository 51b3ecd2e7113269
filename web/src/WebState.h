#pragma once
// What the page and its browser tests read of the running game (gloopolis_state()): the scene,
// the drawable size, the consent question's accept button and the menu's Play button when they
// can be pressed (rectangles in drawable pixels, origin at the bottom left), the player's slime
// in a battle, and the profile's currency.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace web {

std::string StateJson(engine::Engine& engine, uint64_t frames);

}  // namespace web
