/*
 * Fades the curtain with a routine that moves alpha a little each frame. Both starts activate the
 * object, set the opening opacity and stop a running fade, so two fades never pull alpha in
 * opposite directions. Alpha is kept here as well as on the canvas group, so a fade finishes even
 * without one.
 */
#include "game/battle/LoadScreen.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"

GLOOPOLIS_COMPONENT(LoadScreen, "LoadScreen");

void LoadScreen::Describe(engine::FieldSet<LoadScreen>& f) { f.Field("canvasGroup", &LoadScreen::canvasGroup).Required(); }

void LoadScreen::SetAlpha(float value) {
    alpha = value;
    if (canvasGroup) canvasGroup->SetAlpha(value);
}

float LoadScreen::Alpha() const { return alpha; }

void LoadScreen::StartHide() {
    gameObject().SetActive(true);
    SetAlpha(0);
    if (fading.IsRunning()) StopRoutine(fading);
    fading = StartRoutine(HideScreen(0));
}

void LoadScreen::StartUnhide(float delay) {
    gameObject().SetActive(true);
    SetAlpha(1);
    if (fading.IsRunning()) StopRoutine(fading);
    fading = StartRoutine(UnhideScreen(delay));
}

engine::Routine LoadScreen::HideScreen(float delay) {
    if (delay > 0) co_await engine::WaitForSeconds(delay);
    else co_await engine::NextFrame{};
    while (Alpha() <= 1.0f) {
        SetAlpha(Alpha() + fadeSpeed * engine::Time::deltaTime());
        co_await engine::NextFrame{};
    }
    // The last step usually overshoots, by up to about 0.07 at 60 frames a second, so alpha is
    // settled at exactly 1.
    SetAlpha(1);
    HideCompleted.Raise();
    HideCompleted.Clear();
}

engine::Routine LoadScreen::UnhideScreen(float delay) {
    if (delay > 0) co_await engine::WaitForSeconds(delay);
    while (Alpha() >= 0.0f) {
        SetAlpha(Alpha() - fadeSpeed * engine::Time::deltaTime());
        co_await engine::NextFrame{};
    }
    SetAlpha(0);
    UnhideCompleted.Raise();
    UnhideCompleted.Clear();
    // Deactivated last, after the subscribers have been called and dropped.
    gameObject().SetActive(false);
}
