#pragma once
// Recording and playing back the input the engine's InputState receives, frame by frame.
//
// The recorder sees the state right after the run's feeders wrote it (autopilot, offer clicks)
// and turns the change since the previous frame into input events: pointer down/up/move, keys,
// touch count. It keeps a model state that receives only those events and checks every frame
// that the model reads exactly as the real state would in the engine (pressed, held, released,
// position, keys, touches, now and one frame later), so a recording that could not be played
// back exactly fails at the frame at fault instead of drifting silently.
//
// The player applies the events of each frame to the engine's state, in the same order.
#include <cstdint>
#include <vector>

#include "engine/input/InputScript.h"

namespace harness::replay {

class InputRecorder {
public:
    // Called once per frame after the feeders, with the engine's state and the frame number
    // the engine passes to its feeder. Throws std::logic_error when the change cannot be
    // expressed as events (never expected; it names the frame).
    void Capture(const engine::InputState& state, uint64_t frame);

    const std::vector<engine::InputEvent>& Events() const { return events; }

private:
    void Emit(engine::InputEvent e);

    engine::InputState model;  // what a playback's state holds after this frame's events
    uint64_t lastFrame = 0;    // frames before the first capture saw no feeder
    bool started = false;
    std::vector<engine::InputEvent> events;
};

class InputPlayer {
public:
    explicit InputPlayer(std::vector<engine::InputEvent> events);
    // Applies every event of `frame` (frames must come in increasing order).
    void Feed(engine::InputState& state, uint64_t frame);
    bool Finished() const { return next >= events.size(); }
    size_t Played() const { return next; }

private:
    std::vector<engine::InputEvent> events;
    size_t next = 0;
};

// True when the two states read the same in the engine this frame and the next (everything a
// component can see through Input, including presses and releases still pending).
bool SameObservable(const engine::InputState& a, const engine::InputState& b);

}  // namespace harness::replay
