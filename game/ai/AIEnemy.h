#pragma once
// A bot's controller: steers its slime through the same Move contract as the player's joystick.
// It runs exactly one job at a time (Job.h) and passes the job's heading and speed factor to the
// movement every frame; the job's own update ticks the bot's sensor first.
//
// Hand-overs are immediate, so one decision may pass through several jobs in a frame. A chain
// is bounded: after kMaxHandoversPerFrame hand-overs within one frame the next successor waits
// and starts at the beginning of the next frame (a bot that finds nothing to do then keeps
// trying once per frame instead of looping forever).
#include <memory>
#include <vector>

#include "game/ai/AIBehavior.h"
#include "game/ai/Job.h"
#include "game/ai/Sensor.h"
#include "game/avatar/Control.h"

class IBattleMembersInfo;
class IFoodGiver;

namespace Zelvo::Avatar::AI {

class AIEnemy : public Zelvo::Avatar::Control {
public:
    static constexpr int kMaxHandoversPerFrame = 4;

    IBattleMembersInfo* membersInfo = nullptr;
    IFoodGiver* foodGiver = nullptr;
    std::shared_ptr<AIBehavior> behavior;
    std::unique_ptr<AI::Sensor> sensor;

    // The current job (none before initialisation).
    Job* job() const { return current.get(); }
    // A successor waiting for the next frame because the chain of this frame is used up.
    Job* waitingJob() const { return waiting.get(); }
    // Hand-overs performed since the start of this frame's step.
    int handoversThisFrame() const { return chainSteps; }

    // Called by the keeper right after adding the component, before the slime is initialised.
    void Setup(IBattleMembersInfo& membersInfo, IFoodGiver& foodGiver, std::shared_ptr<AIBehavior> behavior);

    // Starts the AI: sensor, first decision, per-frame step. Throws std::logic_error when
    // Setup was not called or the slime has no Move.
    void OnInitialized() override;
    // The round is over: the bot stops deciding and steering.
    void StopGame() override;

    // The per-frame step (the slime's OnUpdate).
    void DoJob();
    // The Done hand-over of every job.
    void OnJobDone(std::unique_ptr<Job> newJob);

private:
    void Start(std::unique_ptr<Job> newJob);

    std::unique_ptr<Job> current;
    std::unique_ptr<Job> waiting;
    // Jobs replaced during this frame; their code may still be running up the stack.
    std::vector<std::unique_ptr<Job>> retired;
    int chainSteps = 0;
    bool subscribed = false;
};

}  // namespace Zelvo::Avatar::AI
