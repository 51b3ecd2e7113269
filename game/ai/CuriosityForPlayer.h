#pragma once
// Goes to have a look at the player for 5 to 13 s: heads for the player every frame, slowing
// down while the player's body is drawn on screen and speeding up while it is not, and ends when
// the time is up or once the body was seen for half a second in all.
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "game/ai/Job.h"

namespace engine {
class Renderer;
}
namespace Zelvo::Avatar {
class Shift;
}

namespace Zelvo::Avatar::AI {

class CuriosityForPlayer final : public Job {
public:
    static constexpr float checkTime = 0.5f;

    explicit CuriosityForPlayer(engine::Vector2 pursuitTimeRange = engine::Vector2(5, 13))
        : pursuitTimeRange(pursuitTimeRange) {}

    Slime* player = nullptr;
    // The player's wobble effect, whose renderer is the body.
    Zelvo::Avatar::Shift* shift = nullptr;
    float pursuitTimer = 0;
    float timer = 0;
    engine::Vector2 pursuitTimeRange;

    engine::Vector3 position() const;
    engine::Vector3 point() const;
    // The player's body renderer: the wobble's renderer, or the slime's body renderer when the
    // player's avatar has no wobble.
    engine::Renderer* body() const;

protected:
    void OnInit() override;
    void OnUpdate() override;
};

}  // namespace Zelvo::Avatar::AI
