// The loading curtain and the round's countdown behind it.
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "game/battle/LoadScreen.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;

// These tests check the timing of the loading curtain, first alone and then in front of a battle.
// Curtain builds the smallest working LoadScreen, whose closing and opening are stepped frame by
// frame around the expected end of each fade. CountdownTest loads a classic battle and measures
// unscaled time until the round reports that it has started. Comparing the two countdown tests
// shows what the curtain adds: its delay and its fade.
class CurtainTest : public testsupport::EngineTest {
protected:
    LoadScreen* Curtain(bool active) {
        engine::GameObject* o = engine::GameObject::Create("LoadScreen");
        auto* curtain = o->AddComponent<LoadScreen>();
        curtain->canvasGroup = o->AddComponent<engine::CanvasGroup>();
        o->SetActive(active);
        return curtain;
    }
};

TEST_F(CurtainTest, ClosingFadesInAndStaysOpeningFadesOutAndHides) {
    LoadScreen* curtain = Curtain(false);
    int hidden = 0, unhidden = 0;
    curtain->HideCompleted.Add([&] { ++hidden; });
    curtain->StartHide();
    EXPECT_TRUE(curtain->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(curtain->canvasGroup->alpha(), 0);
    // Ten frames of 0.02 s make 0.2 s, just short of the 0.25 s fade; the next ten reach 0.4 s,
    // well past it.
    Frames(10, 0.02);
    EXPECT_EQ(hidden, 0) << "a fade takes about a quarter of a second";
    Frames(10, 0.02);
    EXPECT_EQ(hidden, 1);
    EXPECT_FLOAT_EQ(curtain->canvasGroup->alpha(), 1);
    EXPECT_TRUE(curtain->gameObject().activeSelf());
    EXPECT_EQ(curtain->HideCompleted.Count(), 0u) << "one-shot: the subscribers are dropped";

    curtain->UnhideCompleted.Add([&] { ++unhidden; });
    curtain->StartUnhide(1.0f);
    // 45 frames are 0.9 s, still inside the 1 s delay. With 30 more the total is 1.5 s, beyond
    // delay plus fade (1.25 s).
    Frames(45, 0.02);
    EXPECT_EQ(unhidden, 0) << "waits its delay first";
    EXPECT_FLOAT_EQ(curtain->canvasGroup->alpha(), 1);
    Frames(30, 0.02);
    EXPECT_EQ(unhidden, 1);
    EXPECT_FALSE(curtain->gameObject().activeSelf());
    EXPECT_EQ(curtain->UnhideCompleted.Count(), 0u);
}

class CountdownTest : public BattleTest {
protected:
    double StartTime() {
        LoadBattle(GameSettings::GameMode::Classic);
        const double t0 = engine.time.unscaledTime;
        // EXPECT is used because an ASSERT cannot return from a function with a value. A round
        // that never starts also fails the callers' upper bounds, as the wait lasts 15 s.
        EXPECT_TRUE(RunUntil([&] { return Round()->IsStarted(); }, 15));
        return engine.time.unscaledTime - t0;
    }
};

TEST_F(CountdownTest, WithoutACurtainTheCountdownStartsAtOnce) {
    const double t = StartTime();
    EXPECT_GT(t, 3.9);  // three numbers and the ready caption, about a second each
    EXPECT_LT(t, 4.5);
}

TEST_F(CountdownTest, BehindTheCurtainItStartsWhenTheCurtainIsOpen) {
    LoadScreen* curtain = nullptr;
    // The hook runs while StartTime loads the battle, so it may write to the local pointer, which
    // outlives the load.
    plan.extra = [&curtain](engine::Engine& e) {
        engine::GameObject* o = engine::GameObject::Create("LoadScreen");
        curtain = o->AddComponent<LoadScreen>();
        curtain->canvasGroup = o->AddComponent<engine::CanvasGroup>();
        o->SetActive(false);  // found among inactive objects too
        (void)e;
    };
    const double t = StartTime();
    // The opening delay of 1.5 s and the fade of 0.25 s come before the usual countdown, so the
    // start falls between 5.65 s and 6.35 s.
    EXPECT_GT(t, 1.5 + 0.25 + 3.9);
    EXPECT_LT(t, 1.5 + 0.25 + 4.6);
    EXPECT_FALSE(curtain->gameObject().activeSelf()) << "the open curtain is put away";
}

}  // namespace
