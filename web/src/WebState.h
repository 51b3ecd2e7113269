#pragma once
// What the page and its browser tests read of the running game (gloopolis_state()): the scene,
// the drawable size, the consent question's accept button and the menu's Play button when they
// can be pressed (rectangles in drawable pixels, origin at the bottom left), the menu's free-
// currency offer, the simulated ad while it shows, the
// pointer as the game sees it, the player's slime in a battle (with where it is on
// the screen and the nearest food it can eat there, as a player sees them), the profile's currency, and what
// a frame costs.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace web {

// Milliseconds per frame spent in the game's step and in issuing its drawing (the browser
// draws afterwards, outside these), averaged over about the last second.
struct FrameCost {
    double stepMs = 0;
    double renderMs = 0;
    void Add(double step, double render) {
        const double k = stepMs == 0 && renderMs == 0 ? 1.0 : 1.0 / 60.0;
        stepMs += (step - stepMs) * k;
        renderMs += (render - renderMs) * k;
    }
};

std::string StateJson(engine::Engine& engine, uint64_t frames, const FrameCost& cost);

}  // namespace web
