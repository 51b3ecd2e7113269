/*
 * Steers a bot away from its threats: the frame update counts down to the next heading, which
 * comes from the sensor's latest list, while the sensor's reports decide when the flight ends.
 */
#include "game/ai/RunAway.h"

#include "engine/core/Core.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/Sensor.h"
#include "game/ai/SlimeHunting.h"
#include "game/avatar/Slime.h"
#include "game/camera/AICamera.h"
#include "game/common/Extension.h"

namespace Zelvo::Avatar::AI {

using engine::Vector3;

void RunAway::OnInit() { SetNormalizeSpeed(1); }

void RunAway::OnUpdate() {
    if (timer <= 0) {
        timer = Extension::RandomRange(checkOutTimeRange);
        RenewDirection();
    } else {
        timer -= engine::Time::deltaTime();
    }
}

// Each threat adds a unit vector, so a near one weighs no more than a far one: threats due +x and
// +z give a heading of about (-0.71, 0, -0.71).
void RunAway::RenewDirection() {
    const Vector3 own = slime().position();
    Vector3 sum = Vector3::zero();
    for (const Slime* threat : sensor().dangerousSlimes()) sum += (threat->position() - own).normalized();
    SetDirection(Flatten(-sum.normalized()));
}

void RunAway::InSave() { Finish(); }

void RunAway::InChanceToAttack() {
    if (behavior().GetWishBehavior() != AIBehavior::Type::Angree) return;
    for (Slime* weak : sensor().weakSlimes()) {
        if (!AICamera::IsSlimeSeeOther(slime(), *weak)) continue;
        auto hunt = std::make_unique<SlimeHunting>();
        hunt->SetEneme(weak);
        Finish(std::move(hunt));
        return;
    }
}

}  // namespace Zelvo::Avatar::AI
