#pragma once
// Driving the interface through the real pointer path (tests, the autopilot, input scripts):
// the pointer is set on the engine's input and frames are stepped, so presses go through the
// same hit tests as a finger would.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"

namespace engine {

class Selectable;

// Presses at `pixel`, steps `holdFrames` frames, releases there and steps one more frame.
void TapAt(Engine& engine, Vector2 pixel, int holdFrames = 1, double dt = 1.0 / 60.0);
// Taps the centre of a button's (or scrollbar's) screen rectangle.
void Tap(Engine& engine, const Selectable& target, int holdFrames = 1, double dt = 1.0 / 60.0);
// Presses at `from`, moves to `to` over `steps` frames while held, releases at `to`.
void DragPointer(Engine& engine, Vector2 from, Vector2 to, int steps = 4, double dt = 1.0 / 60.0);

}  // namespace engine
