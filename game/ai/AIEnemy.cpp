#include "game/ai/AIEnemy.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"

namespace Zelvo::Avatar::AI {

void AIEnemy::Setup(IBattleMembersInfo& members, IFoodGiver& food, std::shared_ptr<AIBehavior> personality) {
    membersInfo = &members;
    foodGiver = &food;
    behavior = std::move(personality);
}

void AIEnemy::OnInitialized() {
    Control::OnInitialized();
    const std::string where = "AIEnemy on '" + gameObject().Path() + "': ";
    if (!membersInfo || !foodGiver || !behavior)
        throw std::logic_error(where + "Setup was not called before the slime was initialised");
    if (!move) throw std::logic_error(where + "the slime has no Move");
    sensor = std::make_unique<AI::Sensor>(*slime, *membersInfo);
    retired.reserve(kMaxHandoversPerFrame + 2);
    chainSteps = 0;
    OnJobDone(std::make_unique<JobFinder>());
    if (!subscribed) {
        slime->OnUpdate.Add(this, &AIEnemy::DoJob);
        subscribed = true;
    }
}

void AIEnemy::StopGame() {
    if (slime && subscribed) slime->OnUpdate.Remove(this, &AIEnemy::DoJob);
    subscribed = false;
}

void AIEnemy::Start(std::unique_ptr<Job> newJob) {
    ++chainSteps;
    if (current) retired.push_back(std::move(current));
    current = std::move(newJob);
    current->Init(*membersInfo, *foodGiver, *slime, *sensor, *behavior,
                  [this](std::unique_ptr<Job> next) { OnJobDone(std::move(next)); });
}

void AIEnemy::OnJobDone(std::unique_ptr<Job> newJob) {
    if (!newJob) return;
    if (chainSteps >= kMaxHandoversPerFrame) {
        // The chain of this frame is used up: the successor starts next frame. Until then the
        // job that handed over stays in place (its hand-over is spent, so it cannot hand over again).
        waiting = std::move(newJob);
        return;
    }
    Start(std::move(newJob));
}

void AIEnemy::DoJob() {
    // Nothing of the last frame's chain is running any more.
    retired.clear();
    chainSteps = 0;
    if (waiting) Start(std::move(waiting));
    Job* asked = current.get();
    if (!asked) return;
    asked->Update();

    Job& steering = *current;
    const engine::Vector3 d = steering.Direction().normalized();
    const engine::Vector3 heading =
        engine::Vector3::Lerp(move->Forward(), d, engine::Mathf::Clamp01(20.0f * engine::Time::deltaTime()));
    move->SetDirection(heading);
    move->NormalizeSpeed = steering.NormalizeSpeed();
}

}  // namespace Zelvo::Avatar::AI
