#pragma once
// The progress bar of the avatar progress event: after a pause of 1.5 s (game time) it fills
// from one value to the next over one second along `fillCurve`, counting the percentage up.
#include <functional>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class Progress final : public engine::Component {
public:
    static constexpr float waitBeforeFill = 1.5f;

    // ---- scene data
    engine::RectTransform* fill = nullptr;  // its width is set, its height kept
    float fillLenth = 600;                 // width of a full bar
    engine::AnimationCurve fillCurve;      // easing of the fill over one second
    engine::Text* percent = nullptr;

    // Shows the bar and fills it from lastValue / maxValue to currentValue / maxValue; OnEnd
    // runs when the fill is over. A running fill is dropped.
    void PlayFillProgress(float lastValue, float currentValue, float maxValue, std::function<void()> OnEnd = {});
    // Shows or hides the bar; either way a running fill is dropped.
    void Active(bool active);
    bool Filling() const { return filling.IsRunning(); }

    static void Describe(engine::FieldSet<Progress>& f);

private:
    engine::Routine Filled(float lastValue, float currentValue, float maxValue, std::function<void()> OnEnd);

    engine::RoutineHandle filling;
};

}  // namespace Zelvo::MainUI
