/*
 * Turns pointer drags into a heading and a speed factor for the movement component. Steering runs
 * as a handler on the slime's OnUpdate event, so it needs an active slime as well as a
 * subscription. Update runs apart from that and only records where the current press began, which
 * lets a press made earlier take over with its true centre. Strength is kept in normalizeSpeed
 * between frames and passes through the curve on its way to the movement.
 */
#include "game/avatar/PlayerInput.h"

#include <algorithm>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::PlayerInput, "PlayerInput");

namespace Zelvo::Avatar {

namespace {
constexpr float kMinSqrLength = 9.9999994e-11f;
}

void PlayerInput::Describe(engine::FieldSet<PlayerInput>& f) {
    f.Field("screenRatio", &PlayerInput::screenRatio);
    f.Field("curveSpeed", &PlayerInput::curveSpeed);
}

void PlayerInput::OnInitialized() {
    Control::OnInitialized();
    // The rotation is read once here, so later camera turns don't change what "up" on the joystick
    // means.
    if (engine::Camera* camera = engine::Camera::main()) {
        cameraRotate = camera->transform().rotation().eulerAngles();
    } else {
        // Without a camera, screen up is taken as world forward (+z).
        cameraRotate = engine::Vector3::zero();
        engine::Debug::LogWarning("PlayerInput on '" + gameObject().Path() +
                                  "': no main camera; joystick headings are taken as seen looking along +z");
    }
    if (move) {
        move->NormalizeSpeed = 0;
        // The flag keeps a repeated initialisation from adding a second handler, which would steer
        // and decay twice per frame.
        if (!subscribed) slime->OnUpdate.Add(this, &PlayerInput::SetMove);
        subscribed = true;
    }
}

void PlayerInput::StopGame() {
    touching = false;
    if (!move) return;
    move->NormalizeSpeed = 0;
    if (subscribed) slime->OnUpdate.Remove(this, &PlayerInput::SetMove);
    subscribed = false;
}

void PlayerInput::Update() {
    // Every frame, playing or not (the countdown, a paused round): where the touch that is down
    // now began.
    if (engine::Input::GetMouseButtonDown(0)) {
        heldFrom = engine::Input::mousePosition();
        heldFromKnown = true;
    }
    if (!engine::Input::GetMouseButton(0)) heldFromKnown = false;
}

void PlayerInput::SetMove() {
    const engine::Vector3 pointer = engine::Input::mousePosition();
    const bool held = engine::Input::GetMouseButton(0);
    const bool pressed = engine::Input::GetMouseButtonDown(0);
    // A touch held from before the slime played (through the countdown to "Go!") takes control
    // at once, centred where it began, as if it had begun now.
    const bool heldIntoPlay = held && !pressed && !touching;
    if (pressed || heldIntoPlay) {
        maxDelta = static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height())) * screenRatio;
        // A fresh press uses the live pointer, so the result doesn't depend on whether Update has
        // already run this frame. The recorded start serves only a press carried into play.
        prevPosition = pressed || !heldFromKnown ? pointer : heldFrom;
        onTouch.Raise(prevPosition);
        wasInput = true;
        touching = true;
    }
    if (held && touching) {
        engine::Vector3 delta = pointer - prevPosition;
        // Caps the knob at the radius: with a radius of 270, a drag of 400 pixels gives a delta of
        // 270 and a strength of 1.
        if (delta.magnitude() > maxDelta) delta = delta.normalized() * maxDelta;
        onMoved.Raise(prevPosition + delta);
        // On the centre there is no heading to normalise, so the last direction stays and the
        // strength is left to decay. The radius check keeps the division below from dividing by
        // zero.
        if (delta.sqrMagnitude() >= kMinSqrLength && maxDelta > 0) {
            normalizeSpeed = delta.magnitude() / maxDelta;
            const engine::Vector3 flat = engine::Vector3(delta.x, 0, delta.y).normalized();
            // Screen x becomes world x and screen y becomes world z. Only the camera's yaw is
            // applied, so its pitch can't tilt the heading off the ground plane.
            move->SetDirection(engine::Quaternion::Euler(0, cameraRotate.y, 0) * flat);
        }
    }
    // Evaluated before the decay, so a held drag passes on its full strength; the next frame's
    // drag overwrites the decayed value. After release, with Speed 5 and a 0.02 s frame, the
    // strength loses 0.06 per frame.
    move->NormalizeSpeed = curveSpeed.Evaluate(engine::Mathf::Clamp01(normalizeSpeed));
    normalizeSpeed = engine::Mathf::Clamp(normalizeSpeed - 0.6f * engine::Time::deltaTime() * move->Speed, 0.0f, 1.0f);
    if (engine::Input::GetMouseButtonUp(0)) unTouch.Raise();
    if (!held) touching = false;
}

}  // namespace Zelvo::Avatar
