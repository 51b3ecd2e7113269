// Jobs recycle their memory, and the bot's current job hears the sensor's reports as its listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Core.h"
#include "game/ai/AIEnemy.h"
#include "game/ai/Job.h"
#include "game/ai/RunAway.h"
#include "game/ai/Sensor.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

// The pool is off under the address checks (every job goes back to the heap there).
#if defined(__SANITIZE_ADDRESS__)
#define JOB_POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOB_POOL_TEST_ASAN 1
#endif
#endif
#ifndef JOB_POOL_TEST_ASAN
#define JOB_POOL_TEST_ASAN 0
#endif

using engine::Vector3;
using Zelvo::Avatar::Slime;
using namespace Zelvo::Avatar::AI;

namespace {

template <size_t N>
struct Sized final : Job {
    unsigned char pad[N] = {};
    void OnUpdate() override {}
};
// Another job type of the same size as Sized<8>.
struct SameSize final : Job {
    unsigned char other[8] = {};
    void OnUpdate() override {}
};
static_assert(sizeof(SameSize) == sizeof(Sized<8>));

const void* Address(const std::unique_ptr<Job>& j) { return j.get(); }

}  // namespace

TEST(JobPool, AFreedJobsBlockGoesToTheNextJobOfItsSizeAndNeverToABiggerOne) {
    std::unique_ptr<Job> first = std::make_unique<Sized<8>>();
    const void* freed = Address(first);
    first.reset();
    std::unique_ptr<Job> bigger = std::make_unique<Sized<200>>();
    std::unique_ptr<Job> next = std::make_unique<SameSize>();
#if JOB_POOL_TEST_ASAN
    // Under the address checks a freed block sits in quarantine: no job may get it back soon.
    EXPECT_NE(Address(next), freed) << "the pool must be off under the address checks";
    EXPECT_NE(Address(bigger), freed);
#else
    EXPECT_NE(Address(bigger), freed) << "a block too small for the job";
    EXPECT_EQ(Address(next), freed);

    // A batch: as many jobs as were freed get exactly the freed blocks back.
    std::vector<std::unique_ptr<Job>> batch;
    for (int i = 0; i < 200; ++i) batch.push_back(std::make_unique<Sized<40>>());
    std::set<const void*> blocks;
    for (auto& j : batch) blocks.insert(Address(j));
    batch.clear();
    for (int i = 0; i < 200; ++i) batch.push_back(std::make_unique<Sized<40>>());
    for (auto& j : batch) EXPECT_EQ(blocks.count(Address(j)), 1u);
    std::set<const void*> again;
    for (auto& j : batch) again.insert(Address(j));
    EXPECT_EQ(again.size(), 200u) << "a block handed out twice";
#endif
}

// ---------------------------------------------------------------- the sensor's listener

namespace {

// Writes "<name> <report>" for every report it hears; `onReport` may hand over.
struct Recorder : Job {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void(Recorder&, const char*)> onReport;
    std::function<void(Recorder&)> onInit;

    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(&l) {}
    using Job::Finish;

protected:
    void OnInit() override {
        if (onInit) onInit(*this);
    }
    void InDanger() override { Heard("InDanger"); }
    void InChanceToAttack() override { Heard("InChanceToAttack"); }
    void InSave() override { Heard("InSave"); }
    void OnUpdate() override {}

private:
    void Heard(const char* report) {
        log->push_back(name + " " + report);
        if (onReport) onReport(*this, report);
    }
};

class JobListener : public testsupport::EngineTest {
protected:
    aitest::Battle battle;
    Slime* eye = nullptr;  // level 3 at the origin, looking along +z
    std::unique_ptr<Sensor> sensor;
    std::shared_ptr<AIBehavior> behaviour = aitest::Behaviour(0, 1, 0);
    std::vector<std::unique_ptr<Job>> jobs;  // every job started, kept alive like the controller's retired ones
    std::vector<std::string> log;

    void SetUp() override {
        engine::Random::InitState(5);
        battle.Player(1, Vector3(0, 0, -500));
        eye = battle.Bot("Eye", 3, Vector3::zero());
        sensor = std::make_unique<Sensor>(*eye, battle.members);
    }

    // Starts `job` on the sensor the way the controller does: its hand-over starts the successor.
    Job& Start(std::unique_ptr<Job> job) {
        Job& ref = *job;
        jobs.push_back(std::move(job));
        ref.Init(battle.members, *battle.field, *eye, *sensor, *behaviour,
                 [this](std::unique_ptr<Job> next) { Start(std::move(next)); });
        return ref;
    }

    void Handlers(const std::string& who) {
        sensor->InDanger.Add([this, who] { log.push_back(who + " InDanger"); });
        sensor->InChanceToAttack.Add([this, who] { log.push_back(who + " InChanceToAttack"); });
        sensor->InSave.Add([this, who] { log.push_back(who + " InSave"); });
    }

    void Report() {
        sensor->Consider();
        sensor->SendEvent();
    }
};

}  // namespace

TEST_F(JobListener, TheCurrentJobHearsEachReportBeforeTheReportsHandlers) {
    struct Case {
        const char* what;
        int otherLevel;  // 0: nobody in view
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing seen", 0, {"job InSave", "handler InSave"}},
        {"a weak slime", 1,
         {"job InChanceToAttack", "handler InChanceToAttack", "job InSave", "handler InSave"}},
        {"a dangerous slime", 5, {"job InDanger", "handler InDanger"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slime* other = nullptr;
        if (c.otherLevel) {
            other = battle.Other("Other", c.otherLevel, Vector3(0, 0, 5));
            aitest::Face(*other, eye->position());
        }
        Handlers("stale");  // a new job drops the handlers of before
        Job& job = Start(std::make_unique<Recorder>("job", log));
        EXPECT_EQ(sensor->Listener(), &job);
        Handlers("handler");
        log.clear();
        Report();
        EXPECT_EQ(log, c.expected);
        if (other) {
            std::erase(battle.members.all, other);
            engine::DestroyImmediate(&other->gameObject());
        }
    }
}

TEST_F(JobListener, AJobThatHandsOverWhileHearingAReportPassesTheFollowingReportsToItsSuccessor) {
    Slime* weak = battle.Other("Weak", 1, Vector3(0, 0, 5));
    aitest::Face(*weak, eye->position());

    auto* a = static_cast<Recorder*>(&Start(std::make_unique<Recorder>("A", log)));
    Recorder* b = nullptr;
    a->onReport = [&](Recorder& self, const char* report) {
        if (std::string(report) != "InChanceToAttack") return;
        auto next = std::make_unique<Recorder>("B", log);
        b = next.get();
        // The successor subscribes a handler of its own when it starts.
        next->onInit = [this](Recorder&) { sensor->InSave.Add([this] { log.push_back("B's handler InSave"); }); };
        self.Finish(std::move(next));
    };
    Report();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A InChanceToAttack", "B InSave", "B's handler InSave"}));
    EXPECT_EQ(sensor->Listener(), b);

    // The next look reaches only B; A, handed over, hears nothing more.
    log.clear();
    Report();
    EXPECT_EQ(log, (std::vector<std::string>{"B InChanceToAttack", "B InSave", "B's handler InSave"}));

    // A real job's default reaction to danger hands over to a flight, which becomes the listener.
    Slime* big = battle.Other("Big", 5, Vector3(2, 0, 6));
    aitest::Face(*big, eye->position());
    struct Plain final : Job {
        void OnUpdate() override {}
    };
    Start(std::make_unique<Plain>());
    Report();
    Job* listener = sensor->Listener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(typeid(*listener), typeid(RunAway));
    EXPECT_EQ(listener, jobs.back().get());
}

// In a running battle the controller's current job is always the sensor's listener, through
// every hand-over: sensor-driven ones (danger comes and goes) and chains cut short at the frame's
// limit (a hungry bot with nothing to eat).
TEST_F(JobListener, TheControllersCurrentJobIsAlwaysTheListener) {
    Slime* small = battle.Other("Small", 1, Vector3(0, 0, 12));
    Slime* big = battle.Other("Big", 5, Vector3(-6, 0, 10));
    Slime* fickle = battle.Bot("Fickle", 3, Vector3(3, 0, 0), aitest::Behaviour(1, 1, 1));
    Slime* hungry = battle.Bot("Hungry", 2, Vector3(-30, 0, -30), aitest::Behaviour(0, 1, 0));
    int handovers = 0;
    for (Slime* bot : {fickle, hungry}) {
        auto& ai = *bot->GetAvatarComponent<AIEnemy>();
        ASSERT_EQ(ai.sensor->Listener(), ai.job());
        bot->Enable();
    }
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 60 == 0) aitest::Face(*small, frame % 120 ? fickle->position() : Vector3(0, 0, 40));
        if (frame % 45 == 0) aitest::Face(*big, frame % 90 ? fickle->position() : Vector3(-40, 0, 10));
        Frames(1);
        for (Slime* bot : {fickle, hungry}) {
            auto& ai = *bot->GetAvatarComponent<AIEnemy>();
            ASSERT_NE(ai.job(), nullptr);
            ASSERT_EQ(ai.sensor->Listener(), ai.job()) << bot->Nickname << ", frame " << frame;
            handovers += ai.handoversThisFrame();
        }
    }
    EXPECT_GT(handovers, 600) << "the bots should keep changing jobs";
}
