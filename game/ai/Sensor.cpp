#include "game/ai/Sensor.h"

#include <algorithm>
#include <vector>

#include "engine/core/Core.h"
#include "game/ai/Job.h"
#include "game/avatar/Slime.h"
#include "game/battle/IBattleMembersInfo.h"
#include "game/camera/AICamera.h"
#include "game/common/Extension.h"

namespace Zelvo::Avatar::AI {

Sensor::Sensor(Slime& own, IBattleMembersInfo& members) : slime(own), membersInfo(members) {
    aiCamera = slime.GetAvatarComponent<AICamera>();
    if (!aiCamera)
        engine::Debug::LogWarning("Sensor of '" + slime.gameObject().Path() + "': no AICamera, the bot sees nothing");
    // Room for a full battle, though members may still be joining now.
    const size_t n = std::max<size_t>(membersInfo.All().size(), 64);
    seen.reserve(n);
    dangerous.reserve(n);
    weak.reserve(n);
}

void Sensor::Update() {
    if (timer <= 0) {
        timer = Extension::RandomRange(checkOutTimeRange);
        Consider();
        SendEvent();
    } else {
        timer -= engine::Time::deltaTime();
        // A slime eaten since the last look leaves the lists at once: no flight from a corpse.
        const auto dead = [](const Slime* s) { return s->IsDead(); };
        std::erase_if(seen, dead);
        std::erase_if(dangerous, dead);
        std::erase_if(weak, dead);
    }
}

void Sensor::Consider() {
    seen.clear();
    dangerous.clear();
    weak.clear();
    if (!aiCamera) return;
    const CameraMath::Corners4 view = CameraMath::CornerPointOnPlane(aiCamera->info);
    for (Slime* other : membersInfo.All()) {
        // The eaten are out of play: nothing to fear from them, nothing to hunt.
        if (!other || other == &slime || other->IsDead()) continue;
        if (!AICamera::IsSlimeInQuadrilateral(*other, view)) continue;
        seen.push_back(other);
        if (slime.Level < other->Level && AICamera::IsSlimeSeeOther(*other, slime)) dangerous.push_back(other);
        if (other->Level < slime.Level) weak.push_back(other);
    }
}

void Sensor::SendEvent() {
    if (!dangerous.empty()) {
        if (listener) listener->InDanger();
        InDanger.Raise();
        return;
    }
    if (!weak.empty()) {
        if (listener) listener->InChanceToAttack();
        InChanceToAttack.Raise();
    }
    // The listener is read again because a job may have handed over during InChanceToAttack.
    if (listener) listener->InSave();
    InSave.Raise();
}

void Sensor::ClearEvent() {
    InDanger.Clear();
    InSave.Clear();
    InChanceToAttack.Clear();
}

}  // namespace Zelvo::Avatar::AI
