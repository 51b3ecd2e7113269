// A Classic battle in the generated NewYork played with the keyboard alone and with the mouse
// alone, through the window's input translation: steering, every offer that comes up, the ad
// overlay, the game-over screen and the way back to the menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ads/SimulatedAdNetwork.h"
#include "tests/window/BattleWindowFixture.h"

namespace {

using windowtest::BattleWindowTest;

class BattleInputTest : public BattleWindowTest {
protected:
    static bool Has(const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    bool WaitClosed(const Halvane::UI::SelectionWindow* w) {
        return RunUntil([&] { return !w->gameObject().activeInHierarchy() || Round()->IsEnded(); }, 12);
    }
    void Leave(engine::Selectable* continueButton, bool byKeys) {
        if (byKeys) {
            ASSERT_TRUE(RunUntil([&] { return Events().focusedSelectable() == continueButton; }, 10))
                << "the continue button never took the focus";
            PressKey(SDLK_RETURN);
        } else {
            ASSERT_TRUE(RunUntil([&] { return continueButton->IsInteractable(); }, 10));
            Seconds(0.5);
            ClickButton(*continueButton);
        }
        ASSERT_TRUE(RunUntil([&] { return Engine().ActiveScene().name == "MainMenu"; }, 10))
            << "still in " << Engine().ActiveScene().name;
    }
};

TEST_F(BattleInputTest, KeyboardAloneFromTheFirstStepToTheMenu) {
    StartBattle(540, 960);
    ASSERT_NE(UI(), nullptr);

    // The arrow keys steer through the joystick finger: the player moves.
    wander = true;
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10)) << "the round did not start";
    const engine::Vector3 from = Player()->transform().position();
    Seconds(2.5);
    EXPECT_GT((Player()->transform().position() - from).magnitude(), 1.0f) << "steering keys moved nobody";

    std::vector<std::string> answered;
    // Bigger bots may eat the wandering player more than once: each resurrection is an offer.
    for (int guard = 0; guard < 12 && !Round()->IsEnded(); ++guard) {
        wander = true;
        std::string name;
        Halvane::UI::SelectionWindow* w = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (w = OpenOffer(&name)) || Round()->IsEnded(); }, 120)) << "stuck";
        if (!w) break;
        SCOPED_TRACE(name);
        Seconds(0.5);
        StopWandering();
        // The offer takes the keys: the finger is up, the first button that reacts has the focus.
        EXPECT_FALSE(sdl.VirtualFingerState().Active()) << "steering keys must not press the window";
        const bool canWatch = w->okButton->IsInteractable();
        engine::Selectable* focus = Events().focusedSelectable();
        EXPECT_TRUE(focus == w->okButton || focus == w->refuseButton);
        if (!canWatch) {
            EXPECT_EQ(focus, w->refuseButton);
        }
        answered.push_back(name);

        if (name == "extraTime" || !canWatch) {
            // Refused: Tab to the refuse button (the next after the ad button), Return.
            if (focus != w->refuseButton) PressKey(SDLK_TAB);
            EXPECT_EQ(Events().focusedSelectable(), w->refuseButton);
            PressKey(SDLK_RETURN);
        } else {
            // Taken: Down and Up come back to the ad button; Return plays the ad over the frozen
            // battle, watched to its reward.
            PressKey(SDLK_DOWN);
            EXPECT_EQ(Events().focusedSelectable(), w->refuseButton);
            PressKey(SDLK_UP);
            EXPECT_EQ(Events().focusedSelectable(), w->okButton);
            const int level = Player()->Level;
            const float paused = RoundTime();
            PressKey(SDLK_RETURN);
            ASSERT_TRUE(RunUntil([&] { return Overlay().Showing(); }, 2)) << "the ad did not show";
            Step();
            EXPECT_EQ(Events().focusedSelectable(), Overlay().CloseButton()) << "the ad's close button took the focus";
            ASSERT_TRUE(RunUntil([&] { return !Overlay().Showing(); }, 10));
            EXPECT_EQ(RoundTime(), paused) << "no round time passed during the ad";
            if (name == "halfTime") {
                ASSERT_TRUE(WaitClosed(w));
                Seconds(0.5);
                EXPECT_GT(Player()->Level, level) << "watched to the end: a level up";
            }
        }
        ASSERT_TRUE(WaitClosed(w));
    }
    EXPECT_TRUE(Has(answered, "halfTime") || Has(answered, "resurrection")) << "no offer came up";
    ASSERT_TRUE(Round()->IsEnded());
    // The game-over screen: its continue button gets the focus; Return goes to the menu.
    Leave(UI()->classicGameOverScreen->continueBtn, true);
}

TEST_F(BattleInputTest, MouseAloneThroughTheOffersAndTheAdsCloseButton) {
    StartBattle(540, 960, 23);
    ASSERT_NE(UI(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10));

    // Steering: press below the middle and drag, as on the touch joystick.
    const engine::Vector3 from = Player()->transform().position();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 270;
    e.button.y = 700;
    Queue(e);
    Step();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 330;
    move.motion.y = 640;
    Queue(move);
    Seconds(2.5);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = 330;
    e.button.y = 640;
    Queue(e);
    Step();
    EXPECT_GT((Player()->transform().position() - from).magnitude(), 1.0f) << "the mouse joystick moved nobody";

    std::vector<std::string> answered;
    bool closedAnAd = false;
    // Bigger bots may eat the wandering player more than once: each resurrection is an offer.
    for (int guard = 0; guard < 12 && !Round()->IsEnded(); ++guard) {
        std::string name;
        Halvane::UI::SelectionWindow* w = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (w = OpenOffer(&name)) || Round()->IsEnded(); }, 120)) << "stuck";
        if (!w) break;
        SCOPED_TRACE(name);
        Seconds(0.5);
        answered.push_back(name);
        if (name == "halfTime" || !w->okButton->IsInteractable()) {
            ClickButton(*w->refuseButton);
        } else {
            // Taken, then the ad closed early with its close button: no reward.
            ClickButton(*w->okButton);
            ASSERT_TRUE(RunUntil([&] { return Overlay().Showing(); }, 2));
            Seconds(1);
            ASSERT_TRUE(Overlay().Showing());
            const engine::ScreenState& s = Engine().screen;
            Click(engine::SimulatedAdNetwork::CloseButtonRect(static_cast<float>(s.width), static_cast<float>(s.height)).center());
            EXPECT_FALSE(Overlay().Showing());
            closedAnAd = true;
        }
        ASSERT_TRUE(WaitClosed(w));
        EXPECT_FALSE(Events().focusVisible()) << "the mouse shows no keyboard focus";
    }
    EXPECT_FALSE(answered.empty()) << "no offer came up";
    EXPECT_TRUE(closedAnAd) << "no offer to watch an ad for";
    ASSERT_TRUE(Round()->IsEnded());
    Leave(UI()->classicGameOverScreen->continueBtn, false);
}

}  // namespace
