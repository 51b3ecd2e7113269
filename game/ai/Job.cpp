#include "game/ai/Job.h"

#include "engine/core/Core.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/CuriosityForPlayer.h"
#include "game/ai/FoodHunting.h"
#include "game/ai/RunAway.h"
#include "game/ai/Sensor.h"
#include "game/ai/SlimeHunting.h"
#include "game/avatar/Slime.h"
#include "game/battle/IBattleMembersInfo.h"

namespace Zelvo::Avatar::AI {

void Job::SetNormalizeSpeed(float value) { normalizeSpeed = engine::Mathf::Clamp01(value); }

engine::Vector3 Job::Flatten(const engine::Vector3& offset) {
    return engine::Vector3(offset.x, 0.0f, offset.z).normalized();
}

void Job::Init(IBattleMembersInfo& membersInfo, IFoodGiver& field, Slime& slime, AI::Sensor& sensor,
               AIBehavior& behavior, DoneCallback onDone) {
    members = &membersInfo;
    foodGiver = &field;
    bot = &slime;
    eyes = &sensor;
    personality = &behavior;
    Done = std::move(onDone);
    sensor.ClearEvent();
    sensor.InDanger.Add([this] { InDanger(); });
    sensor.InSave.Add([this] { InSave(); });
    sensor.InChanceToAttack.Add([this] { InChanceToAttack(); });
    OnInit();
}

void Job::Update() {
    eyes->Update();
    OnUpdate();
}

void Job::Finish() { Finish(std::make_unique<JobFinder>()); }

void Job::Finish(std::unique_ptr<Job> job) {
    if (!Done) return;
    // Cleared before the call: the successor starts inside it and may hand over in turn.
    DoneCallback done = std::move(Done);
    Done = nullptr;
    done(std::move(job));
}

void Job::InDanger() { Finish(std::make_unique<RunAway>(engine::Vector2(0.5f, 1.5f))); }

void Job::InChanceToAttack() {
    if (behavior().GetWishBehavior() == AIBehavior::Type::Angree) Finish(std::make_unique<SlimeHunting>());
}

void JobFinder::OnInit() {
    switch (behavior().GetWishBehavior()) {
        case AIBehavior::Type::Angree: {
            bool smallerExists = false;
            for (const Slime* other : membersInfo().All())
                if (other && other != &slime() && other->Level < slime().Level) smallerExists = true;
            if (smallerExists)
                Finish(std::make_unique<SlimeHunting>());
            else
                Finish(std::make_unique<FoodHunting>());
            return;
        }
        case AIBehavior::Type::Hunger: Finish(std::make_unique<FoodHunting>()); return;
        case AIBehavior::Type::Curiosity: Finish(std::make_unique<CuriosityForPlayer>(engine::Vector2(5, 13))); return;
    }
    engine::Debug::LogError("No behavior find");
}

}  // namespace Zelvo::Avatar::AI
