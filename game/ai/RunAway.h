#pragma once
// Flees at full speed from the slimes that threaten the bot, away from the average direction of
// the dangerous slimes the sensor last listed (renewed on a random period of 0.5 to 1.5 s; two
// threats in exactly opposite directions cancel out). The first look that reports no danger
// ends the flight, unless the bot rolls Angree with a smaller slime in front of it: then it
// hunts that slime.
#include "engine/math/Vector2.h"
#include "game/ai/Job.h"

namespace Zelvo::Avatar::AI {

class RunAway final : public Job {
public:
    explicit RunAway(engine::Vector2 checkOutTimeRange = engine::Vector2(0.5f, 1.5f))
        : checkOutTimeRange(checkOutTimeRange) {}

    float timer = 0;
    engine::Vector2 checkOutTimeRange;

    // The heading away from the sensor's dangerous slimes.
    void RenewDirection();

protected:
    void OnInit() override;
    void OnUpdate() override;
    void InSave() override;
    void InChanceToAttack() override;
};

}  // namespace Zelvo::Avatar::AI
