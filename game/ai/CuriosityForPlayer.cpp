/*
 * Steers the bot at the player until one of two clocks ends the visit: pursuitTimer counts down
 * the whole visit, timer adds up only the time the player's body is visible. Without a player the
 * job hands over at once.
 */
#include "game/ai/CuriosityForPlayer.h"

#include "engine/core/Core.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Slime.h"
#include "game/avatar/effects/Shift.h"
#include "game/battle/IBattleMembersInfo.h"
#include "game/common/Extension.h"

namespace Zelvo::Avatar::AI {

engine::Vector3 CuriosityForPlayer::position() const { return slime().position(); }
engine::Vector3 CuriosityForPlayer::point() const { return player ? player->position() : engine::Vector3::zero(); }

engine::Renderer* CuriosityForPlayer::body() const {
    if (shift && shift->renderer()) return shift->renderer();
    return player ? player->slimeRenderer : nullptr;
}

void CuriosityForPlayer::OnInit() {
    player = membersInfo().Player();
    shift = player ? player->GetAvatarComponent<Zelvo::Avatar::Shift>() : nullptr;
    pursuitTimer = Extension::RandomRange(pursuitTimeRange);
    // Nobody to visit (a battle without a player): decide again.
    if (!player) Finish();
}

void CuriosityForPlayer::OnUpdate() {
    if (!player) {
        Finish();
        return;
    }
    const float dt = engine::Time::deltaTime();
    SetDirection(Flatten(point() - position()));
    engine::Renderer* r = body();
    const bool visible = r && r->isVisible();
    // The factor changes by one unit per second, and SetNormalizeSpeed clamps it to 0..1.
    SetNormalizeSpeed(NormalizeSpeed() + (visible ? -dt : dt));

    bool done = false;
    // Tested before subtracting, so the visit ends on the update after the time ran out.
    if (pursuitTimer <= 0) {
        done = true;
    } else {
        pursuitTimer -= dt;
        if (visible) timer += dt;
        // At 0.25 s per frame two visible frames reach 0.5; they need not be consecutive.
        done = timer >= checkTime;
    }
    if (done) Finish();
}

}  // namespace Zelvo::Avatar::AI
