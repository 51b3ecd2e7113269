#pragma once
// What a bot is doing now. A job expresses its intent through a heading (Direction, flat on the
// ground) and a speed factor (NormalizeSpeed, 0..1) that the controller turns into movement, and
// reacts to the sensor's reports. It ends by handing the bot over to a successor (usually a new
// JobFinder, which rolls the next wish); the successor starts inside that call, so one decision
// may pass through several jobs at once (the controller bounds such chains per frame).
//
// Jobs are made and dropped with every decision, so their memory is recycled: a freed job's block
// is kept (per size class, on the thread that freed it) for the next job of that size instead of
// going back to the heap.
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/math/Vector3.h"

class IBattleMembersInfo;
class IFoodGiver;

namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::Avatar::AI {

class AIBehavior;
class Sensor;

class Job {
public:
    using DoneCallback = std::function<void(std::unique_ptr<Job>)>;

    virtual ~Job() = default;
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // ---- the bot's context, given by Init
    IBattleMembersInfo& membersInfo() const { return *members; }
    IFoodGiver& field() const { return *foodGiver; }
    AIBehavior& behavior() const { return *personality; }
    Slime& slime() const { return *bot; }
    AI::Sensor& sensor() const { return *eyes; }

    // Wished heading in world space; zero until the job sets it.
    const engine::Vector3& Direction() const { return direction; }
    void SetDirection(const engine::Vector3& value) { direction = value; }
    // Wished speed factor, kept in 0..1.
    float NormalizeSpeed() const { return normalizeSpeed; }
    void SetNormalizeSpeed(float value);

    // Hands the bot over to the successor; cleared after use (a job hands over at most once).
    DoneCallback Done;

    // Stores the context and the hand-over, makes this job the sensor's listener (dropping the
    // handlers of its reports), then OnInit().
    void Init(IBattleMembersInfo& membersInfo, IFoodGiver& field, Slime& slime, AI::Sensor& sensor,
              AIBehavior& behavior, DoneCallback onDone);
    // One frame: the sensor tick (which may hand the bot over), then this job's OnUpdate().
    void Update();
    // Hands over to a new JobFinder.
    void Finish();
    // Hands over to `job`; nothing happens when this job has handed over already.
    void Finish(std::unique_ptr<Job> job);

    // The offset flattened onto the ground and made unit length (zero when its ground length is
    // at most 0.00001).
    static engine::Vector3 Flatten(const engine::Vector3& offset);

protected:
    // The sensor tells its listening job its reports (Sensor::SetListener).
    friend class Sensor;

    virtual void OnInit() {}
    // Sensor reports. Defaults: flee from danger; on a chance to attack, roll a wish and hunt a
    // smaller slime on Angree; nothing when safe.
    virtual void InDanger();
    virtual void InSave() {}
    virtual void InChanceToAttack();
    virtual void OnUpdate() = 0;

private:
    IBattleMembersInfo* members = nullptr;
    IFoodGiver* foodGiver = nullptr;
    AIBehavior* personality = nullptr;
    Slime* bot = nullptr;
    AI::Sensor* eyes = nullptr;
    engine::Vector3 direction = engine::Vector3::zero();
    float normalizeSpeed = 0;
};

// The transient decision job: its OnInit rolls a wish and hands over to the matching job.
class JobFinder final : public Job {
protected:
    void OnInit() override;
    void OnUpdate() override {}
};

}  // namespace Zelvo::Avatar::AI
