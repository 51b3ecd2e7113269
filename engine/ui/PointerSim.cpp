/*
 * Sets pointer state on the engine's input and steps frames after each change, so a press, a move
 * and a release each get a frame of their own. Tap works out a pixel from the target and hands
 * over to TapAt.
 */
#include "engine/ui/PointerSim.h"

#include <algorithm>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace engine {

void TapAt(Engine& engine, Vector2 pixel, int holdFrames, double dt) {
    engine.input.SetPointer(true, pixel);
    for (int i = 0; i < std::max(1, holdFrames); ++i) engine.Step(dt);
    engine.input.SetPointer(false, pixel);
    engine.Step(dt);
}

void Tap(Engine& engine, const Selectable& target, int holdFrames, double dt) {
    // Layout first, so the rectangle is the one the press will be tested against.
    engine.Service<EventSystem>().UpdateLayout();
    TapAt(engine, target.ClickPoint(), holdFrames, dt);
}

void DragPointer(Engine& engine, Vector2 from, Vector2 to, int steps, double dt) {
    steps = std::max(1, steps);
    engine.input.SetPointer(true, from);
    engine.Step(dt);
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps the pointer stops at 1/4, 1/2, 3/4 and the full way, arriving while still
        // held.
        engine.input.MovePointer(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
        engine.Step(dt);
    }
    engine.input.SetPointer(false, to);
    engine.Step(dt);
}

}  // namespace engine
