/*
 * Places the two joystick pieces and animates the joystick's opacity. Callers set positions and
 * the visible flag, and Update turns that flag into a gradual fade, frame by frame. While the flag
 * is false, Update also draws the knob back to the base, so a release needs no further call.
 */
#include "game/battle_ui/JoystickView.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::JoystickView, "JoystickView");

namespace Zelvo::GameUI {

void JoystickView::Describe(engine::FieldSet<JoystickView>& f) {
    f.Field("canvasGroup", &JoystickView::canvasGroup).Required();
    f.Field("upPiece", &JoystickView::upPiece).Required();
    f.Field("downPiece", &JoystickView::downPiece).Required();
    f.Field("visible", &JoystickView::visible);
}

void JoystickView::SetDownPiecePosition(engine::Vector3 position) {
    const engine::Vector3 p(position.x, position.y, 0);
    // Moving the knob along with the base clears any offset left from an earlier drag or an
    // unfinished glide.
    upPiece->transform().SetPosition(p);
    downPiece->transform().SetPosition(p);
}

void JoystickView::SetUpPiecePosition(engine::Vector3 position) {
    upPiece->transform().SetPosition(engine::Vector3(position.x, position.y, 0));
}

void JoystickView::SizeBase() {
    const float side = engine::Screen::width() > engine::Screen::height() ? kLandscapeBase : kPortraitBase;
    downPiece->SetSizeDelta(engine::Vector2(side, side));
}

void JoystickView::SetVisible(bool view) {
    visible = view;
    SizeBase();
}

// Real frame time: the joystick is released right before a pause, and must still fade out
// while the game stands still behind the offer window.
void JoystickView::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    if (visible) {
        // At 0.02 s a frame the alpha rises by 0.12; the clamp stops it at 1.
        canvasGroup->SetAlpha(engine::Mathf::Clamp01(canvasGroup->alpha() + 6 * dt));
        return;
    }
    const engine::Vector3 knob = upPiece->transform().position();
    const engine::Vector3 base = downPiece->transform().position();
    // Covers a share of the remaining gap, 20% for a 0.02 s frame. From 0.1 s upwards the clamp
    // makes the share 1, so a long frame lands the knob on the base instead of overshooting it.
    upPiece->transform().SetPosition(knob + (base - knob) * engine::Mathf::Clamp01(10 * dt));
    canvasGroup->SetAlpha(engine::Mathf::Clamp01(canvasGroup->alpha() - 6 * dt));
}

}  // namespace Zelvo::GameUI
