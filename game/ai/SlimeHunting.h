#pragma once
// Chases a smaller slime for 5 to 13 s, accelerating toward it and renewing the heading every
// 1.5 s, until the target is gone, dead, no longer smaller, or the time is up. Without a preset
// target it picks one of the smaller slimes at random; with none to pick it goes back to the
// finder at its first update.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/ai/Job.h"

namespace Zelvo::Avatar::AI {

class SlimeHunting final : public Job {
public:
    static constexpr float checkTime = 1.5f;

    Slime* enemy = nullptr;
    engine::Vector2 pursuitTimeRange = engine::Vector2(5, 13);
    float pursuitTime = 0;
    engine::Vector3 dir = engine::Vector3::zero();
    float timer = 0;

    // Presets the target.
    void SetEneme(Slime* target) { enemy = target; }

    engine::Vector3 position() const;
    engine::Vector3 point() const;

protected:
    void OnInit() override;
    void OnUpdate() override;
};

}  // namespace Zelvo::Avatar::AI
