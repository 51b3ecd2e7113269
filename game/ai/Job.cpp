#include "game/ai/Job.h"

#include <algorithm>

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

namespace {
// Free job blocks by size class (kGrain bytes apart), linked through their first bytes; at most
// kKeep blocks per class stay, the rest go back to the heap.
constexpr std::size_t kGrain = 32;
constexpr std::size_t kClasses = 16;  // jobs up to 512 bytes; bigger ones use the heap directly
// gcc says __SANITIZE_ADDRESS__ under the address checks, clang only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GLOOPOLIS_JOB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLOOPOLIS_JOB_ASAN 1
#endif
#endif
#if defined(GLOOPOLIS_JOB_ASAN)
constexpr std::size_t kKeep = 0;  // every job back to the heap, so use after free stays visible
#else
constexpr std::size_t kKeep = 256;
#endif

struct FreeBlock {
    FreeBlock* next;
};

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

struct JobPool {
    FreeBlock* heads[kClasses] = {};
    std::size_t counts[kClasses] = {};
    JobPool();
    ~JobPool();
};

// Room for every bot of a full battle to hold each kind of job, and one more in hand-over, made
// with the pool: a bot's first flight or hunt mid-play allocates nothing.
JobPool::JobPool() {
    constexpr std::size_t kPrefill = std::min<std::size_t>(kKeep, 2 * 64);
    for (std::size_t size : {sizeof(JobFinder), sizeof(FoodHunting), sizeof(RunAway), sizeof(SlimeHunting),
                             sizeof(CuriosityForPlayer)}) {
        const std::size_t c = ClassOf(size);
        if (c >= kClasses) continue;
        while (counts[c] < kPrefill) {
            auto* block = static_cast<FreeBlock*>(::operator new((c + 1) * kGrain));
            block->next = heads[c];
            heads[c] = block;
            ++counts[c];
        }
    }
}

// 0: this thread has no pool yet, 1: open, 2: closed (the thread is exiting). Trivially
// destructible, so it reads correctly after the pool is gone: a job freed then goes to the heap.
thread_local int poolState = 0;

JobPool::~JobPool() {
    poolState = 2;
    for (FreeBlock*& head : heads)
        while (head) {
            FreeBlock* next = head->next;
            ::operator delete(static_cast<void*>(head));
            head = next;
        }
}

// This thread's pool, or null once it is closed.
JobPool* Pool() {
    if (poolState == 2) return nullptr;
    thread_local JobPool pool;
    poolState = 1;
    return &pool;
}
}  // namespace

void* Job::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    JobPool* pool = Pool();
    if (FreeBlock* block = pool ? pool->heads[c] : nullptr) {
        pool->heads[c] = block->next;
        --pool->counts[c];
        return block;
    }
    return ::operator new((c + 1) * kGrain);
}

void Job::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    JobPool* pool = c < kClasses ? Pool() : nullptr;
    if (!pool || pool->counts[c] >= kKeep) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = pool->heads[c];
    pool->heads[c] = free;
    ++pool->counts[c];
}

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
    sensor.SetListener(this);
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
