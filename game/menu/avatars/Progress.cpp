/*
 * Fills a progress bar by widening a rectangle while a percentage counts along with it.
 * PlayFillProgress shows the bar through Active, which drops a running fill, and then starts
 * Filled. That routine sets the old value, waits, moves to the new one frame by frame and calls
 * OnEnd.
 */
#include "game/menu/avatars/Progress.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::Progress, "Progress");

namespace Zelvo::MainUI {

namespace {
std::string Percent(float p) { return std::to_string(static_cast<int>(p)) + "%"; }
}  // namespace

void Progress::Describe(engine::FieldSet<Progress>& f) {
    f.Field("fill", &Progress::fill).Required();
    f.Field("fillLenth", &Progress::fillLenth);
    f.Field("fillCurve", &Progress::fillCurve);
    f.Field("percent", &Progress::percent).Required();
}


void Progress::PlayFillProgress(float lastValue, float currentValue, float maxValue, std::function<void()> OnEnd) {
    // The negated test also refuses a NaN maximum.
    if (!(maxValue > 0)) throw std::invalid_argument("Progress: the bar's maximum must be positive");
    // Must come before StartRoutine, because Active stops the component's routines. The OnEnd of a
    // dropped fill is not called.
    Active(true);
    filling = StartRoutine(Filled(lastValue, currentValue, maxValue, std::move(OnEnd)));
}

void Progress::Active(bool active) {
    StopAllRoutines();
    gameObject().SetActive(active);
}

engine::Routine Progress::Filled(float lastValue, float currentValue, float maxValue, std::function<void()> OnEnd) {
    const float s = fillLenth * lastValue / maxValue;
    fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, s);
    // With fillLenth 600, going from 1 to 2 of 4 gives s = 150 and d = 150, and the label counts
    // from 25% to 50%.
    const float d = fillLenth * currentValue / maxValue - s;
    const float p0 = lastValue / maxValue * 100, p1 = currentValue / maxValue * 100;
    percent->text = Percent(p0);
    co_await engine::WaitForSeconds(waitBeforeFill);
    float time = 0;
    int shown = static_cast<int>(p0);
    while (time <= 1) {
        time += engine::Time::deltaTime();
        const float e = fillCurve.Evaluate(time);
        // The eased value is not clamped here, so a curve that overshoots stretches the bar past
        // its goal while the label stops at p1.
        fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, s + d * e);
        // The label is rewritten only when its number changes.
        const int now = static_cast<int>(p0 + (p1 - p0) * engine::Mathf::Clamp01(e));
        if (now != shown) {
            shown = now;
            percent->text = Percent(static_cast<float>(now));
        }
        co_await engine::NextFrame{};
    }
    if (OnEnd) OnEnd();
}

}  // namespace Zelvo::MainUI
