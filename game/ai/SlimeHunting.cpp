/*
 * Settles on one target at the start, then rechecks it every frame while the chase spends its time
 * budget. A lost target and a spent budget both end in the same Finish call.
 */
#include "game/ai/SlimeHunting.h"

#include "engine/core/Core.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"
#include "game/battle/IBattleMembersInfo.h"
#include "game/common/Extension.h"

namespace Zelvo::Avatar::AI {

engine::Vector3 SlimeHunting::position() const { return slime().position(); }
engine::Vector3 SlimeHunting::point() const { return enemy ? enemy->position() : engine::Vector3::zero(); }

void SlimeHunting::OnInit() {
    pursuitTime = Extension::RandomRange(pursuitTimeRange);
    // Starts from the slime's present speed factor, which OnUpdate then raises by 1 per second.
    if (slime().Move) SetNormalizeSpeed(slime().Move->NormalizeSpeed);
    if (enemy) return;
    // A uniform pick among the smaller slimes, counted first so nothing is allocated.
    const int level = slime().Level;
    int count = 0;
    for (const Slime* s : membersInfo().All())
        if (s && !s->IsDead() && s->Level < level) ++count;
    if (count == 0) return;
    // The filter short-circuits, so only eligible slimes count pick down: 2 passes two of them and
    // takes the third.
    int pick = engine::Random::Range(0, count);
    for (Slime* s : membersInfo().All())
        if (s && !s->IsDead() && s->Level < level && pick-- == 0) {
            enemy = s;
            break;
        }
}

void SlimeHunting::OnUpdate() {
    if (enemy && !enemy->IsDead() && enemy->Level < slime().Level) {
        const float dt = engine::Time::deltaTime();
        pursuitTime -= dt;
        if (pursuitTime > 0) {
            SetNormalizeSpeed(NormalizeSpeed() + dt);
            // Timer starts at zero, so the first chasing frame sets a heading at once.
            if (timer > 0) {
                timer -= dt;
            } else {
                timer = checkTime;
                dir = point() - position();
                SetDirection(Flatten(dir));
            }
            return;
        }
    }
    Finish();
}

}  // namespace Zelvo::Avatar::AI
