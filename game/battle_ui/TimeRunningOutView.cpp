/*
 * Warns the player shortly before half time, the end of the round and the end of extra time, each
 * time with a countdown in a small window. The round counter drives the first two warnings through
 * its update event, and a timer owned here drives the third. Each warning starts a second owned
 * counter that refreshes the shown time and closes the window at the end. Update advances the
 * owned counters, and SetupTimers has to run before SetupBounsTimers, which needs the stored round
 * timing.
 */
#include "game/battle_ui/TimeRunningOutView.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "game/battle/IRoundTiming.h"
#include "game/battle/TimeCounter.h"
#include "game/common/Extension.h"
#include "game/common/Loc.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::TimeRunningOutView, "TimeRunningOutView");

namespace Zelvo::GameUI {

TimeRunningOutView::TimeRunningOutView() = default;

// The counters may go first at the end of the scene: our handlers die with us (tied to our life).
TimeRunningOutView::~TimeRunningOutView() = default;

// The two texts are required because the handlers use them without a null check. The clock may be
// missing, and PlayClockAnimation tests for that.
void TimeRunningOutView::Describe(engine::FieldSet<TimeRunningOutView>& f) {
    DescribeTransitional(f);
    f.Field("topic", &TimeRunningOutView::topic).Required();
    f.Field("time", &TimeRunningOutView::time).Required();
    f.Field("clock", &TimeRunningOutView::clock);
    f.Field("countTime", &TimeRunningOutView::countTime);
}

void TimeRunningOutView::Unsubscribe() {
    if (!timeCounter) return;
    timeCounter->TimeUpdated.Remove(this, &TimeRunningOutView::ShowHalfTimeOut);
    timeCounter->TimeUpdated.Remove(this, &TimeRunningOutView::ShowAllTimeOut);
}

void TimeRunningOutView::SetupTimers(TimeCounter& counter, IRoundTiming& timing) {
    // Without this, a repeated call would leave handlers on the old counter or add them twice to
    // the same one.
    Unsubscribe();
    timeCounter = &counter;
    roundTiming = &timing;
    counter.TimeUpdated.Add(this, &TimeRunningOutView::ShowHalfTimeOut);
    counter.TimeUpdated.Add(this, &TimeRunningOutView::ShowAllTimeOut);
}

void TimeRunningOutView::SetupBounsTimers(TimeCounter& counter) {
    (void)counter;  // the extra time is counted by a counter of our own
    Unsubscribe();
    if (!roundTiming) throw std::logic_error(gameObject().Path() + ": SetupBounsTimers before SetupTimers");
    // Parked rather than destroyed, in case this call comes from inside the old timer's own event.
    if (bonusTimer) finishedBonus = std::move(bonusTimer);
    // With 30 seconds of additional time and a countTime of 5, the timer fires after 25 seconds
    // and the window counts down the last 5.
    bonusTimer = std::make_unique<TimeCounter>(static_cast<float>(roundTiming->AdditionalTime()) - countTime);
    bonusTimer->TimeIsUp.Add(this, &TimeRunningOutView::ShowAddedTimeOut);
}

void TimeRunningOutView::ShowHalfTimeOut(float elapsed) {
    // Tests for reached or passed, since a frame can step over the exact moment. With half time at
    // 90 seconds and a countTime of 5, the first update at 85 or later opens the window.
    if (!roundTiming || elapsed < static_cast<float>(roundTiming->AdsTime()) - countTime) return;
    topic->text = Loc::Text("HALFTIME");
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kHalfTime);
    StartWarning();
    // The condition stays true from now on, so the handler removes itself or each later update
    // would restart the warning.
    timeCounter->TimeUpdated.Remove(this, &TimeRunningOutView::ShowHalfTimeOut);
    PlayClockAnimation();
    Open();
}

void TimeRunningOutView::ShowAllTimeOut(float elapsed) {
    if (!roundTiming || elapsed < static_cast<float>(roundTiming->RoundTime()) - countTime) return;
    topic->text = Loc::Text("ALLTIME");
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kTimeUp);
    StartWarning();
    timeCounter->TimeUpdated.Remove(this, &TimeRunningOutView::ShowAllTimeOut);
    PlayClockAnimation();
    Open();
}

void TimeRunningOutView::ShowAddedTimeOut() {
    topic->text = Loc::Text("ADDTIME");
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kTimeUp);
    StartWarning();
    // Raised by the bonus timer itself: keep it alive until the next frame.
    finishedBonus = std::move(bonusTimer);
    PlayClockAnimation();
    Open();
}

void TimeRunningOutView::StartWarning() {
    // A new warning may replace one still counting; the old counter lives on until the next
    // Update.
    if (timeLeft) finishedWarning = std::move(timeLeft);
    timeLeft = std::make_unique<TimeCounter>(countTime);
    timeLeft->ReverseTimeUpdated.Add(this, &TimeRunningOutView::OnWarningTick);
    timeLeft->TimeIsUp.Add(this, &TimeRunningOutView::OnWarningOver);
    // Shows the full countdown at once instead of leaving the previous text until the first tick.
    OnWarningTick(countTime);
}

void TimeRunningOutView::OnWarningTick(float remaining) {
    const std::string text = FormattedTime::FromSeconds(remaining);
    if (time->text != text) time->text = text;
}

void TimeRunningOutView::OnWarningOver() {
    Close(true);
    // Raised by the countdown itself: keep it alive until the next frame.
    finishedWarning = std::move(timeLeft);
}

void TimeRunningOutView::Dismiss() {
    if (!gameObject().activeSelf() || !canvasGroup || !transition) return;
    // Zero alpha alone is not enough to skip: a window that has just begun to open is also
    // transparent, but its transition is unfinished.
    if (canvasGroup->alpha() <= 0 && transition->Finished()) return;
    Close(true);
    transition->Step(1e6f);  // straight to the closed end of the transition
}

void TimeRunningOutView::PlayClockAnimation() {
    if (clock && clock->HasState("ClockAnimation")) clock->Play("ClockAnimation", 0, 0);
}

void TimeRunningOutView::Update() {
    // Freed before the counters advance, because advancing them is what parks finished ones here.
    // At this point neither parked counter is inside its own event.
    finishedWarning.reset();
    finishedBonus.reset();
    const float dt = engine::Time::deltaTime();
    if (timeLeft) timeLeft->Update(dt);
    if (bonusTimer) bonusTimer->Update(dt);
}

}  // namespace Zelvo::GameUI
