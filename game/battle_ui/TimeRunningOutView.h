#pragma once
// The time-out warning: a small window that opens `countTime` seconds before half time, before
// the end of the round and before the end of granted extra time, counts those seconds down
// with a ticking clock and closes again (staying active, so it keeps advancing its counters).
#include <memory>

#include "engine/data/FieldsFwd.h"
#include "game/menu/halvane/TransitionalWindow.h"

class TimeCounter;
class IRoundTiming;

namespace engine {
class Animator;
class Text;
}  // namespace engine

namespace Zelvo::GameUI {

class TimeRunningOutView final : public Halvane::UI::TransitionalWindow {
public:
    // ---- scene data
    engine::Text* topic = nullptr;
    engine::Text* time = nullptr;
    engine::Animator* clock = nullptr;  // has a state "ClockAnimation"
    float countTime = 5;                // seconds ahead a warning opens, and its countdown

    // ---- state
    std::unique_ptr<TimeCounter> timeLeft;    // the countdown of the warning shown, or none
    TimeCounter* timeCounter = nullptr;       // the round's counter
    std::unique_ptr<TimeCounter> bonusTimer;  // fires the extra-time warning, or none
    IRoundTiming* roundTiming = nullptr;

    TimeRunningOutView();
    ~TimeRunningOutView() override;

    // Hides the warning at once (no fade); its counters go on, so a later warning still opens.
    void Dismiss();

    // Watches `timeCounter` for the half-time and the end-of-round warnings (dropping a
    // previously watched counter).
    void SetupTimers(TimeCounter& timeCounter, IRoundTiming& roundTiming);
    // After an extension: stops watching the round counter and arms the extra-time warning,
    // due `AdditionalTime - countTime` seconds from now.
    void SetupBounsTimers(TimeCounter& timeCounter);
    void PlayClockAnimation();

    void ShowHalfTimeOut(float elapsed);
    void ShowAllTimeOut(float elapsed);
    void ShowAddedTimeOut();

    void Update() override;
    static void Describe(engine::FieldSet<TimeRunningOutView>& f);

private:
    void StartWarning();
    void OnWarningTick(float remaining);
    void OnWarningOver();
    void Unsubscribe();
    // Counters that finished inside their own event: freed at the next frame, never while
    // they are still raising.
    std::unique_ptr<TimeCounter> finishedWarning;
    std::unique_ptr<TimeCounter> finishedBonus;
};

}  // namespace Zelvo::GameUI
