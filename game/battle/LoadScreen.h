#pragma once
// The full-screen loading curtain, one per process: made by the menu on its first start, kept
// across scene loads, and found again by every scene. Closing it (StartHide) fades it in over
// about a quarter of a second; opening it (StartUnhide) fades it out and deactivates it. The
// completion events are one-shot: their subscribers are dropped once they have been called.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class CanvasGroup;
}

class LoadScreen : public engine::Component {
public:
    // Alpha change per second of the fade.
    static constexpr float fadeSpeed = 4.0f;

    // ---- scene data: the curtain's visuals; their alpha is the curtain's opacity
    engine::CanvasGroup* canvasGroup = nullptr;

    engine::Event<> HideCompleted;
    engine::Event<> UnhideCompleted;

    // Closes the curtain: active, alpha 0, fade in; HideCompleted once it is closed.
    void StartHide();
    // Opens the curtain after `delay` seconds: active, alpha 1, fade out; UnhideCompleted once it
    // is open, then the curtain is deactivated.
    void StartUnhide(float delay);

    // True while a fade runs.
    bool Fading() const { return fading.IsRunning(); }

    static void Describe(engine::FieldSet<LoadScreen>& f);

private:
    engine::Routine HideScreen(float delay);
    engine::Routine UnhideScreen(float delay);
    void SetAlpha(float value);
    float Alpha() const;

    engine::RoutineHandle fading;
    float alpha = 0;
};
