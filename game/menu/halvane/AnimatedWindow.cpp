/*
 * Shows and hides a window by playing an animator clip and finishing the work once the clip's
 * length has passed. Show and Hide both activate the object, make it non-interactable and hand
 * PlayClip a completion. Show's completion makes the window interactable, Hide's switches off the
 * animator and the object.
 */
#include "game/menu/halvane/AnimatedWindow.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "game/common/Extension.h"
#include "game/sound/SoundBoard.h"

namespace Halvane::UI {

void AnimatedWindow::Awake() {
    if (!animator) animator = GetComponent<engine::Animator>();
    if (!canvasGroup) canvasGroup = GetComponent<engine::CanvasGroup>();
}

void AnimatedWindow::Require() const {
    if (!animator) throw std::logic_error("AnimatedWindow '" + gameObject().Path() + "': animator is not set");
    if (!canvasGroup)
        throw std::logic_error("AnimatedWindow '" + gameObject().Path() + "': canvasGroup is not set");
}

void AnimatedWindow::SetInteractable(bool value) {
    Require();
    canvasGroup->interactable = value;
}

void AnimatedWindow::Show() { Show(std::function<void()>()); }
void AnimatedWindow::Hide() { Hide(std::function<void()>()); }

void AnimatedWindow::Show(std::function<void()> onShowComplete) {
    // Called again here so that the defaults are filled in even if the window has not been awake
    // yet; references already set are kept.
    Awake();
    Require();
    gameObject().SetActive(true);
    SetInteractable(false);
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kWindowOpen);
    animator->SetEnabled(true);
    PlayClip("Show", [this, onShowComplete = std::move(onShowComplete)] {
        if (onShowComplete) onShowComplete();
        SetInteractable(true);
    });
}

void AnimatedWindow::Hide(std::function<void()> onHideComplete) {
    Awake();
    Require();
    gameObject().SetActive(true);
    SetInteractable(false);
    PlayClip("Hide", [this, onHideComplete = std::move(onHideComplete)] {
        // The caller's callback runs while the object is still active; the window is switched off
        // only after it returns.
        if (onHideComplete) onHideComplete();
        animator->SetEnabled(false);
        gameObject().SetActive(false);
    });
}

// A new clip replaces the one in progress, so a show's completion cannot land in the middle
// of the hide that followed it (or the other way round).
void AnimatedWindow::PlayClip(const char* clip, std::function<void()> onComplete) {
    // The completion of the stopped clip is lost, including the caller's callback, so code waiting
    // for a show to finish hears nothing if Hide interrupts it.
    if (playing.IsRunning()) StopRoutine(playing);
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
    // copies of its parameters while captures would die with the temporary closure.
    playing = StartRoutine([](AnimatedWindow* self, const char* name, std::function<void()> done) -> engine::Routine {
        const float length = Extension::AnimationLenth(*self->animator, name);
        if (self->animator->HasState(name)) self->animator->Play(name, 0, 0);
        // A missing or empty clip still completes on the next frame, never within this call.
        if (length > 0)
            co_await engine::WaitForSeconds(length);
        else
            co_await engine::NextFrame{};
        if (done) done();
    }(this, clip, std::move(onComplete)));
}

}  // namespace Halvane::UI
