/*
 * Drives an engine frame by frame and checks what fixed steps and coroutines have done by a given
 * frame. Waiter's routines log the frame number as they resume, so comparing the log catches a
 * wait that ends early or late. One frame is a sixtieth of a second and the count starts at 0 in
 * each test, so a wait of s seconds takes s * 60 frames. The last two tests turn to the block pool
 * that routines take their memory from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class FixedCounter : public Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

class Waiter : public Component {
public:
    std::vector<std::string> log;
    Routine Scaled(float s) {
        log.push_back("begin");
        co_await WaitForSeconds(s);
        log.push_back("scaled@" + std::to_string(Time::frameCount()));
    }
    Routine Real(float s) {
        co_await WaitForSecondsRealtime(s);
        log.push_back("real@" + std::to_string(Time::frameCount()));
    }
    Routine Frames() {
        for (int i = 0; i < 3; ++i) {
            log.push_back("frame@" + std::to_string(Time::frameCount()));
            co_await NextFrame{};
        }
    }
    bool flag = false;
    Routine Until() {
        // The condition is asked again as frames pass and reads flag through this, so the
        // component must outlive the wait.
        co_await WaitUntil([this] { return flag; });
        log.push_back("until@" + std::to_string(Time::frameCount()));
    }
    Routine Parent() {
        // The child is started as a routine of its own; this one sleeps until the child has run to
        // its end.
        co_await StartRoutine(Scaled(0.1f));
        log.push_back("parent-after-child");
    }
};

}  // namespace

// 60 frames of 1/60 s make 1 s, which holds 50 steps of 0.02 s. The clock is compared with a
// tolerance because sixtieths do not add up exactly in binary.
TEST_F(EngineTest, SixtyFramesOfASixtiethGiveFiftyFixedSteps) {
    auto* c = engine.CreateGameObject("c")->AddComponent<FixedCounter>();
    Frames(60);
    EXPECT_EQ(c->steps, 50);
    EXPECT_NEAR(engine.time.time, 1.0, 1e-9);
}

// Unclamped, a 5 s stall would ask for 250 fixed steps in one frame.
TEST_F(EngineTest, WallDeltaIsClampedToAThirdOfASecond) {
    auto* c = engine.CreateGameObject("c")->AddComponent<FixedCounter>();
    engine.Step(5.0);
    EXPECT_FLOAT_EQ(engine.time.deltaTime, 1.0f / 3.0f);
    EXPECT_EQ(c->steps, 16);  // 0.333 s holds 16 whole steps of 0.02 s
}

// No frame is stepped here, so "begin" can only come from StartRoutine itself.
TEST_F(EngineTest, FirstSegmentRunsInsideStartRoutine) {
    auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Scaled(1));
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));
}

TEST_F(EngineTest, ScaledAndRealtimeWaits) {
    auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
    // Starting at frame 1 shows that a wait counts from its own start; counted from time zero,
    // both would end one frame sooner.
    Frames(1);  // frame 1
    w->StartRoutine(w->Scaled(0.5f));
    w->StartRoutine(w->Real(0.25f));
    Frames(60);
    // Started at t=1/60: real wait ends at frame 16 (t=16/60), scaled at frame 31 (t=31/60).
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "real@16", "scaled@31"}));
}

TEST_F(EngineTest, TimeScaleZeroFreezesScaledWaitsAndPhysicsButNotRealtimeWaits) {
    GameObject* o = engine.CreateGameObject("w");
    auto* w = o->AddComponent<Waiter>();
    auto* fixed = o->AddComponent<FixedCounter>();
    w->StartRoutine(w->Scaled(0.1f));
    w->StartRoutine(w->Real(0.1f));
    // Both waits are already running when time stops. The real one still ends after 0.1 * 60 = 6
    // frames.
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(fixed->steps, 0);
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "real@6"}));
    EXPECT_EQ(engine.time.time, 0.0);
    Time::SetTimeScale(1);
    Frames(10);
    // The scaled wait had used none of its 0.1 s during the 30 frozen frames, so it needs 6 more:
    // 30 + 6 = 36.
    EXPECT_EQ(w->log.back(), "scaled@36");
    // 10 frames are 0.167 s, room for 8 whole steps of 0.02 s.
    EXPECT_EQ(fixed->steps, 8);
}

TEST_F(EngineTest, NextFrameWaitUntilAndAwaitingAnotherRoutine) {
    auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
    Frames(1);
    w->StartRoutine(w->Frames());
    w->StartRoutine(w->Until());
    // These are frames 2 to 4. The loop logs in 2 and 3 and runs out in 4, while the flag is still
    // false; set after frame 4, it is seen in frame 5.
    Frames(3);
    w->flag = true;
    Frames(1);
    EXPECT_EQ(w->log, (std::vector<std::string>{"frame@1", "frame@2", "frame@3", "until@5"}));

    w->log.clear();
    w->StartRoutine(w->Parent());
    Frames(10);
    // The child starts at frame 5 and waits 6 frames, hence 11.
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "scaled@11", "parent-after-child"}));
}

TEST_F(EngineTest, RoutinesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
    GameObject* parent = engine.CreateGameObject("parent");
    GameObject* child = engine.CreateGameObject("child", &parent->transform());
    auto* a = child->AddComponent<Waiter>();
    auto* b = engine.CreateGameObject("b")->AddComponent<Waiter>();
    a->StartRoutine(a->Scaled(0.1f));
    b->StartRoutine(b->Scaled(0.1f));
    EXPECT_EQ(engine.RunningRoutineCount(), 2u);
    parent->SetActive(false);  // deactivating an ancestor stops the child's routine
    engine.Destroy(&b->gameObject());
    // 20 frames are well past the 6 that each wait needed, so a routine that was still alive would
    // have logged by now.
    Frames(20);
    EXPECT_EQ(a->log, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(engine.RunningRoutineCount(), 0u);
    parent->SetActive(true);
    Frames(20);
    EXPECT_EQ(a->log, (std::vector<std::string>{"begin"}));  // not resumed on reactivation
}

TEST_F(EngineTest, DisablingTheComponentKeepsItsRoutinesRunning) {
    auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Scaled(0.05f));
    w->SetEnabled(false);
    Frames(10);
    // The two entries are "begin" and the line after the wait, which ends after 3 of the 10
    // frames.
    EXPECT_EQ(w->log.size(), 2u);
}

TEST_F(EngineTest, StartingARoutineOnAnInactiveObjectIsRefused) {
    GameObject* o = engine.CreateGameObject("o");
    auto* w = o->AddComponent<Waiter>();
    o->SetActive(false);
    LogCapture logs;
    // The refusal is expected, so its message is kept out of the test output; the capture still
    // receives it.
    Debug::SetEchoToStderr(false);
    RoutineHandle h = w->StartRoutine(w->Scaled(1));
    Debug::SetEchoToStderr(true);
    EXPECT_FALSE(h.IsRunning());
    // Even "begin" is absent: calling Scaled only creates the routine, and a refused start never
    // runs its body.
    EXPECT_TRUE(w->log.empty());
    EXPECT_TRUE(logs.Contains("inactive"));
}

// A routine started per event (a pop-up, an effect) and finished reuses the blocks of the last
// one: its frame, its scheduler entry and its handle's state come back from the recycled lists.
TEST_F(EngineTest, RoutinesStartedOneAfterAnotherReuseTheirMemory) {
    if (!engine::pool::Recycles()) GTEST_SKIP() << "blocks are not recycled under the address checker";
    auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
    w->log.reserve(64);
    auto cycle = [&] {
        w->StartRoutine(w->Frames());
        Frames(4);  // runs out and is cleaned away
    };
    // The first rounds fill the recycled lists, so the counters are read only after them.
    cycle();
    cycle();
    const size_t heap = pool::HeapBlocks(), reused = pool::ReusedBlocks();
    for (int i = 0; i < 10; ++i) cycle();
    EXPECT_EQ(pool::HeapBlocks(), heap) << "a finished routine's blocks were not reused";
    // 10 rounds times 3 blocks give the 30.
    EXPECT_GE(pool::ReusedBlocks(), reused + 30) << "frame, entry and state each come back";
}

TEST(SmallPool, BlocksComeBackBySizeClassAndLargeOnesBypass) {
    if (!engine::pool::Recycles()) GTEST_SKIP() << "blocks are not recycled under the address checker";
    void* a = pool::Allocate(40);
    pool::Free(a, 40);
    EXPECT_EQ(pool::Allocate(50), a) << "same 32-byte class (33..64)";
    void* b = pool::Allocate(20);
    EXPECT_NE(b, a);
    pool::Free(b, 20);
    const size_t heap = pool::HeapBlocks();
    void* big = pool::Allocate(pool::kLargest + 1);
    EXPECT_EQ(pool::HeapBlocks(), heap) << "large blocks are not counted: they go to the heap";
    pool::Free(big, pool::kLargest + 1);
    // The block was last handed out for 50 bytes, so that is the size given back; Free picks the
    // class from it.
    pool::Free(a, 50);
}
