#pragma once
// The player's floating joystick. Where a finger first touches becomes the joystick's centre;
// the finger's offset from it, capped at a radius of a quarter of the shorter screen side,
// gives the strength (offset ÷ radius) and the heading (screen up = away from the camera).
// The strength passes through the keeper's speed curve into Move.NormalizeSpeed; once the
// finger is lifted (or rests on the centre) it decays by 0.6 × Move.Speed per second.
// A touch (or a steering key's finger) already down when steering starts ("Go!" after the
// countdown, play resumed) takes control at once, centred where it went down.
// The pointer is the primary touch or the left mouse button, in pixels from the bottom left.
#include "engine/animation/AnimationCurve.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/avatar/Control.h"

namespace Zelvo::Avatar {

class PlayerInput : public Control {
public:
    // Screen position (pixels) where the current touch began: the joystick's centre.
    engine::Vector3 prevPosition = engine::Vector3::zero();
    // Joystick radius in pixels; recomputed at every touch start.
    float maxDelta = 270;
    // Joystick radius as a fraction of the shorter screen side.
    float screenRatio = 0.25f;
    // Raw input strength, 0..1.
    float normalizeSpeed = 0;
    // A touch has begun since this slime was created; never reset.
    bool wasInput = false;
    // The main camera's rotation (Euler degrees, each in [0, 360)) at initialisation.
    engine::Vector3 cameraRotate = engine::Vector3::zero();
    // Input strength (0..1) to Move speed factor; the keeper sets it (straight line until then).
    engine::AnimationCurve curveSpeed = engine::AnimationCurve::Linear(0, 0, 1, 1);

    // Touch origin, knob position (both screen pixels), finger lifted: the joystick view.
    engine::Event<engine::Vector3> onTouch;
    engine::Event<engine::Vector3> onMoved;
    engine::Event<> unTouch;

    void OnInitialized() override;
    // Stops steering: the speed factor drops to 0 and the joystick is no longer read.
    void StopGame() override;
    void SetCurveSpeed(const engine::AnimationCurve& curve) { curveSpeed = curve; }

    // Per frame (the slime's OnUpdate): reads the pointer and steers.
    void SetMove();
    // Per frame, steering or not: notes where the touch that is down began.
    void Update() override;
    // The joystick follows a touch now.
    bool Touching() const { return touching; }

    static void Describe(engine::FieldSet<PlayerInput>& f);

private:
    bool subscribed = false;
    bool touching = false;
    engine::Vector3 heldFrom = engine::Vector3::zero();
    bool heldFromKnown = false;
};

}  // namespace Zelvo::Avatar
