#pragma once
// A small per-frame tween: moves t between 0 and 1 on real (unscaled) time, so it also runs
// while the game is paused, and feeds the eased value to an interpolation.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "game/menu/halvane/InterpolationStrategy.h"

namespace Halvane {

class Interpolation;

class Transition final : public engine::Component {
public:
    // ---- scene data
    Interpolation* interpolation = nullptr;  // defaults to the interpolation on this object
    std::shared_ptr<const InterpolationStrategy> strategy;  // linear when none is given
    float speed = 1;     // t per second forward
    float revSpeed = 1;  // t per second backward

    // ---- state
    std::function<void()> OnComplete;  // called once when the current play ends
    float t = 0;
    int up = 0;  // 1 forward, -1 backward, 0 idle

    bool Finished() const { return up == 0; }
    float Speed() const { return up == 1 ? up * speed : up * revSpeed; }

    // From 0 to 1. Replaces any completion of a play in progress.
    void Play(std::function<void()> OnComplete);
    // From the current t (from 1 when idle at 0) down to 0.
    void PlayReverse(std::function<void()> OnComplete);

    // One step of `unscaledDelta` seconds (what Update does each frame).
    void Step(float unscaledDelta);

    void Update() override;
    static void Describe(engine::FieldSet<Transition>& f);
    void OnDataLoaded() override;
    void Awake() override;

private:
    void Resolve();
    Interpolation& Target() const;
};

}  // namespace Halvane
