/*
 * Turns the input state seen on each frame into a list of events, and feeds such a list back into
 * a state. The recorder owns a model that changes only through its own events and BeginFrame: it
 * brings the model up to the current frame, reads what is pending in both states, and emits the
 * events that close the gap. Playback applies the same events in list order, so frame numbers must
 * rise on both sides.
 */
#include "harness/replay/InputCapture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace harness::replay {

namespace {

using engine::InputEvent;
using engine::InputState;
using engine::KeyCode;

// What a state's hidden part amounts to: the presses pending for the next frame and the raw
// (held) pointer and keys. Read through BeginFrame on copies, the only view the engine gives.
struct Pending {
    bool press = false;
    bool raw = false;
    decltype(InputState::keysHeld) keyPress, rawKeys;
};

// The first BeginFrame turns pending presses into the pressed flags; after the second, what is
// still held is the raw state. A tap, down and up between two frames, therefore reads as press
// true and raw false.
Pending Read(const InputState& s) {
    InputState once = s;
    once.BeginFrame();
    InputState twice = once;
    twice.BeginFrame();
    return Pending{once.pointerPressed, twice.pointerHeld, once.keysPressed, twice.keysHeld};
}

bool SameView(const InputState& a, const InputState& b) {
    return a.pointerHeld == b.pointerHeld && a.pointerPressed == b.pointerPressed &&
           a.pointerReleased == b.pointerReleased && a.pointerPosition.x == b.pointerPosition.x &&
           a.pointerPosition.y == b.pointerPosition.y && a.touches == b.touches && a.keysHeld == b.keysHeld &&
           a.keysPressed == b.keysPressed && a.keysReleased == b.keysReleased;
}

InputEvent Pointer(InputEvent::Kind kind, uint64_t frame, engine::Vector2 at) {
    InputEvent e;
    e.kind = kind;
    e.frame = frame;
    e.position = at;
    return e;
}

InputEvent Key(uint64_t frame, KeyCode key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.frame = frame;
    e.key = key;
    e.down = down;
    return e;
}

}  // namespace

// Three views are compared: as the states stand, after one BeginFrame and after two. Copies are
// advanced, so the caller's states keep their pending input.
bool SameObservable(const InputState& a, const InputState& b) {
    if (!SameView(a, b)) return false;
    InputState a1 = a, b1 = b;
    a1.BeginFrame();
    b1.BeginFrame();
    if (!SameView(a1, b1)) return false;
    a1.BeginFrame();
    b1.BeginFrame();
    return SameView(a1, b1);
}

// The model takes the event at once, so later comparisons in Capture see what has already been
// expressed.
void InputRecorder::Emit(InputEvent e) {
    ApplyEvent(model, e);
    events.push_back(e);
}

void InputRecorder::Capture(const InputState& real, uint64_t frame) {
    if (started && frame <= lastFrame)
        throw std::logic_error("input recorder: frame " + std::to_string(frame) + " captured after frame " +
                               std::to_string(lastFrame));
    // The engine began one frame per Step since the last capture.
    if (started)
        for (uint64_t f = lastFrame; f < frame; ++f) model.BeginFrame();
    started = true;
    lastFrame = frame;

    // The model has now begun as many frames as the engine: captures at 7 and then 9 give two
    // BeginFrame calls.
    const Pending want = Read(real);
    const Pending have = Read(model);
    const engine::Vector2 at = real.pointerPosition;
    // A fresh press while the model still holds the pointer implies a release in between. Held
    // before and tapped now gives up, down, up; held before and pressed again gives up, down.
    if (want.press) {
        if (have.raw) Emit(Pointer(InputEvent::Kind::PointerUp, frame, at));
        Emit(Pointer(InputEvent::Kind::PointerDown, frame, at));
        if (!want.raw) Emit(Pointer(InputEvent::Kind::PointerUp, frame, at));
    } else if (have.raw && !want.raw) {
        Emit(Pointer(InputEvent::Kind::PointerUp, frame, at));
    }
    if (model.pointerPosition.x != at.x || model.pointerPosition.y != at.y)
        Emit(Pointer(InputEvent::Kind::PointerMove, frame, at));
    if (model.touches != real.touches) {
        InputEvent e;
        e.kind = InputEvent::Kind::Touches;
        e.frame = frame;
        e.touches = real.touches;
        Emit(e);
    }
    if (want.keyPress.any() || want.rawKeys != have.rawKeys) {
        for (size_t i = 1; i < static_cast<size_t>(KeyCode::Count); ++i) {
            const auto key = static_cast<KeyCode>(i);
            // Keys follow the pointer's rule, each judged on its own, so one frame can hold
            // several events for one key.
            if (want.keyPress[i]) {
                if (have.rawKeys[i]) Emit(Key(frame, key, false));
                Emit(Key(frame, key, true));
                if (!want.rawKeys[i]) Emit(Key(frame, key, false));
            } else if (have.rawKeys[i] && !want.rawKeys[i]) {
                Emit(Key(frame, key, false));
            }
        }
    }
    if (!SameObservable(model, real))
        throw std::logic_error("input recorder: the input of frame " + std::to_string(frame) +
                               " cannot be expressed as pointer, key and touch events");
}

InputPlayer::InputPlayer(std::vector<InputEvent> e) : events(std::move(e)) {
    // Equal frames are allowed, since one frame may carry many events; their list order is kept.
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].frame < events[i - 1].frame) throw std::invalid_argument("replay input is not in frame order");
}

// Skipped events also advance next, so Played counts them too.
void InputPlayer::Feed(InputState& state, uint64_t frame) {
    while (next < events.size() && events[next].frame < frame) ++next;  // frames the run never reached
    while (next < events.size() && events[next].frame == frame) ApplyEvent(state, events[next++]);
}

}  // namespace harness::replay
