/*
 * Advances t once per frame in the direction held in up, eases it through the strategy and passes
 * the result to the interpolation. Play and PlayReverse fill in the defaults and set the
 * direction; Step then does the work until an end is reached, goes idle and runs the completion.
 */
#include "game/menu/halvane/Transition.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "game/menu/halvane/Interpolation.h"

GLOOPOLIS_COMPONENT(Halvane::Transition, "Transition");

namespace Halvane {

void Transition::Describe(engine::FieldSet<Transition>& f) {
    f.Field("interpolation", &Transition::interpolation);
    f.Field("strategy", &Transition::strategy);
    f.Field("speed", &Transition::speed);
    f.Field("revSpeed", &Transition::revSpeed);
}

void Transition::OnDataLoaded() { Resolve(); }
void Transition::Awake() { Resolve(); }

void Transition::Resolve() {
    if (!interpolation) interpolation = GetComponent<Interpolation>();
    if (!strategy) strategy = std::make_shared<LinearStrategy>();
}

Interpolation& Transition::Target() const {
    if (!interpolation)
        throw std::logic_error("Transition on '" + gameObject().Path() + "': no interpolation to drive");
    return *interpolation;
}

void Transition::Play(std::function<void()> onComplete) {
    Resolve();
    OnComplete = std::move(onComplete);
    t = 0;
    Target().Interpolate(0);
    up = 1;
}

void Transition::PlayReverse(std::function<void()> onComplete) {
    Resolve();
    OnComplete = std::move(onComplete);
    // An idle t of 0 also describes a target that was never played forward, so the reverse starts
    // from the full state. A play interrupted at t = 0.4 goes back from 0.4.
    if (t < 0.001f) t = 1;
    Target().Interpolate(t);
    up = -1;
}

void Transition::Update() { Step(engine::Time::unscaledDeltaTime()); }

void Transition::Step(float unscaledDelta) {
    if (up == 0) return;
    // With speed 4 and a step of 0.1 s, t goes from 0.7 to 1.1 and is clamped to 1 below, so the
    // last frame lands exactly on the end.
    t += (up == 1 ? speed : revSpeed) * static_cast<float>(up) * unscaledDelta;
    bool ended = false;
    if (up == 1 && t >= 1) {
        t = 1;
        ended = true;
    } else if (up == -1 && t <= 0) {
        t = 0;
        ended = true;
    }
    Target().Interpolate(strategy->Evaluate(t, up));
    if (!ended) return;
    // Cleared after the evaluation, since CurveStrategy returns 0 for up = 0, and before the
    // completion, so a play started there is not reset to idle.
    up = 0;
    // Taken out first: the completion may start a new play with a completion of its own.
    std::function<void()> done = std::move(OnComplete);
    OnComplete = nullptr;
    if (done) done();
}

}  // namespace Halvane
