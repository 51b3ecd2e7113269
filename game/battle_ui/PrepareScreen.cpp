/*
 * Runs the countdown before a round as a coroutine that resumes once per frame. StartCounting
 * opens the screen if needed and starts DoCount, which steps through the numbers, shows the ready
 * caption, reports completion and then hides the screen.
 */
#include "game/battle_ui/PrepareScreen.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::PrepareScreen, "PrepareScreen");

namespace Zelvo::GameUI {

void PrepareScreen::Describe(engine::FieldSet<PrepareScreen>& f) {
    f.Field("canvasGroup", &PrepareScreen::canvasGroup).Required();
    f.Field("digit", &PrepareScreen::digit).Required();
    f.Field("ready", &PrepareScreen::ready).Required();
    // These three may be left out of the layout, in which case the defaults from the class apply.
    f.Field("digitsStartScale", &PrepareScreen::digitsStartScale);
    f.Field("readyStartScale", &PrepareScreen::readyStartScale);
    f.Field("scale", &PrepareScreen::scale);
}

void PrepareScreen::Show(int seconds) {
    canvasGroup->SetAlpha(1);
    digit->text = std::to_string(seconds);
    digit->transform().SetLocalScale(digitsStartScale * scale);
    digit->gameObject().SetActive(true);
    ready->gameObject().SetActive(false);
    gameObject().SetActive(true);
}

void PrepareScreen::StartCounting(int seconds, std::function<void()> onComplete) {
    // A screen already opened by Show is left as it is; DoCount sets the digit itself on its first
    // step.
    if (!gameObject().activeSelf()) Show(seconds);
    StartRoutine(DoCount(seconds, std::move(onComplete)));
}

engine::Routine PrepareScreen::DoCount(int count, std::function<void()> onComplite) {
    // A count of zero or less skips the numbers and goes straight to the ready caption.
    for (int n = count; n > 0; --n) {
        digit->gameObject().SetActive(true);
        digit->text = std::to_string(n);
        Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kCountdownTick);
        for (float t = 0; t <= 1;) {
            // With a start scale of 1 and a factor of 2.3, the size is 2.3 at t = 0, 1.65 at 0.25
            // and 1 from 0.5 on, where min holds it.
            digit->transform().SetLocalScale(digitsStartScale * scale +
                                             (digitsStartScale - digitsStartScale * scale) * std::min(2 * t, 1.0f));
            t += engine::Time::deltaTime();
            co_await engine::NextFrame{};
        }
    }
    digit->gameObject().SetActive(false);
    ready->gameObject().SetActive(true);
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kGo);
    for (float t = 0; t <= 1;) {
        ready->transform().SetLocalScale(readyStartScale * scale +
                                         (readyStartScale - readyStartScale * scale) * std::min(2 * t, 1.0f));
        t += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    // Called while the caption is still up, so whatever the callback shows is in place before this
    // screen disappears. An empty function is skipped, as calling it would throw.
    if (onComplite) onComplite();
    gameObject().SetActive(false);
}

}  // namespace Zelvo::GameUI
