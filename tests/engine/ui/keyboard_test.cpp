// Keyboard focus through the real input path: keys are set on the engine's input and frames
// are stepped, as a window or an input script would.
#include <gtest/gtest.h>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::KeyCode;
using engine::Vector2;
using uitest::Centered;

class KeyboardTest : public uitest::UiTest {
protected:
    void SetUp() override { canvas = MakeCanvas(); }
    // Press and release one key (two frames), with Shift held when asked.
    void Key(KeyCode key, bool shift = false) {
        if (shift) engine.input.SetKey(KeyCode::LeftShift, true);
        engine.input.SetKey(key, true);
        Frames(1);
        engine.input.SetKey(key, false);
        if (shift) engine.input.SetKey(KeyCode::LeftShift, false);
        Frames(1);
    }
    engine::EventSystem& Events() { return engine.Service<engine::EventSystem>(); }
    engine::Selectable* Focus() { return Events().focusedSelectable(); }

    engine::Canvas* canvas = nullptr;
};

TEST_F(KeyboardTest, TabWalksInReadingOrderAndReturnOrSpacePresses) {
    int clicks[3] = {0, 0, 0};
    // A row of two at the top, one below; made in an order unlike their places.
    engine::Button* below = MakeButton("Below", canvas->transform(), Centered({0, -300}, {400, 150}), &clicks[2]);
    engine::Button* right = MakeButton("Right", canvas->transform(), Centered({250, 200}, {400, 150}), &clicks[1]);
    engine::Button* left = MakeButton("Left", canvas->transform(), Centered({-250, 210}, {400, 150}), &clicks[0]);
    Frames(1);
    EXPECT_EQ(Focus(), nullptr);
    EXPECT_FALSE(Events().focusVisible()) << "no focus before a key";
    ASSERT_EQ(Events().NavigationTargets().size(), 3u);
    EXPECT_EQ(Events().NavigationTargets()[0], left);

    // The first key only focuses the first button; it does not press it.
    Key(KeyCode::Return);
    EXPECT_EQ(Focus(), left);
    EXPECT_TRUE(Events().focusVisible());
    EXPECT_TRUE(left->isFocused());
    EXPECT_EQ(clicks[0], 0);

    const engine::Selectable* order[] = {right, below, left};
    for (const engine::Selectable* expected : order) {
        Key(KeyCode::Tab);
        EXPECT_EQ(Focus(), expected) << "Tab wraps after the last";
    }
    Key(KeyCode::Tab, true);
    EXPECT_EQ(Focus(), below) << "Shift+Tab goes back, wrapping";

    Key(KeyCode::Return);
    EXPECT_EQ(clicks[2], 1);
    Key(KeyCode::Space);
    EXPECT_EQ(clicks[2], 2);
    EXPECT_EQ(clicks[0] + clicks[1], 0);

    // A focused button that is disabled loses the focus to the first target, by itself.
    below->interactable = false;
    Frames(1);
    EXPECT_EQ(Focus(), left);
    Key(KeyCode::Return);
    EXPECT_EQ(clicks[0], 1);
    EXPECT_EQ(clicks[2], 2);
}

TEST_F(KeyboardTest, ArrowsMoveToTheNearestButtonInTheirDirection) {
    // A 2 x 2 grid, a little uneven.
    engine::Button* a = MakeButton("A", canvas->transform(), Centered({-250, 200}, {300, 120}), nullptr);
    engine::Button* b = MakeButton("B", canvas->transform(), Centered({250, 220}, {300, 120}), nullptr);
    engine::Button* c = MakeButton("C", canvas->transform(), Centered({-230, -200}, {300, 120}), nullptr);
    engine::Button* d = MakeButton("D", canvas->transform(), Centered({260, -200}, {300, 120}), nullptr);
    Frames(1);
    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focus(), a) << "the first key focuses the first in reading order";
    const std::pair<KeyCode, engine::Button*> path[] = {
        {KeyCode::RightArrow, b}, {KeyCode::DownArrow, d}, {KeyCode::LeftArrow, c}, {KeyCode::UpArrow, a},
        {KeyCode::UpArrow, a},  // nothing above: stays
        {KeyCode::LeftArrow, a},
    };
    for (auto [key, expected] : path) {
        Key(key);
        EXPECT_EQ(Focus(), expected) << engine::KeyName(key);
    }
}

TEST_F(KeyboardTest, OnlyWhatTheFingerCouldReachIsATarget) {
    int behind = 0, ok = 0, refuse = 0;
    engine::Button* under = MakeButton("Under", canvas->transform(), Centered({0, 0}, {400, 150}), &behind);
    MakeButton("Corner", canvas->transform(), Centered({-400, 800}, {100, 100}), nullptr)->gameObject().AddComponent<engine::CanvasGroup>()->interactable = false;
    Frames(1);
    Key(KeyCode::Tab);
    EXPECT_EQ(Focus(), under) << "a button in a non-interactable group is no target";

    // A window opens on top: its panel covers the button beneath; its own buttons take over,
    // and the first of them is focused without a key.
    engine::Image* panel = MakeImage("Window", canvas->transform(), Centered({0, 0}, {900, 900}));
    engine::Button* okButton = MakeButton("Ok", panel->transform(), Centered({0, 100}, {600, 150}), &ok);
    engine::Button* refuseButton = MakeButton("Refuse", panel->transform(), Centered({0, -150}, {600, 130}), &refuse);
    Frames(1);
    EXPECT_EQ(Events().NavigationTargets().size(), 2u);
    EXPECT_EQ(Focus(), okButton);
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), refuseButton);

    // Escape presses only a button marked as the window's cancel.
    Key(KeyCode::Escape);
    EXPECT_EQ(refuse, 0);
    refuseButton->cancel = true;
    Key(KeyCode::UpArrow);
    Key(KeyCode::Escape);
    EXPECT_EQ(refuse, 1);
    EXPECT_EQ(ok, 0);

    // The window closes: the focus goes back to what is left.
    panel->gameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(Focus(), under);
    Key(KeyCode::Return);
    EXPECT_EQ(behind, 1);
}

TEST_F(KeyboardTest, ThePointerHidesTheFocusUntilTheNextKey) {
    int clicks = 0;
    engine::Button* button = MakeButton("B", canvas->transform(), Centered({0, 0}, {400, 150}), &clicks);
    auto* bar = MakeImage("Bar", canvas->transform(), Centered({0, 600}, {600, 60}))->gameObject().AddComponent<engine::Scrollbar>();
    Frames(1);
    EXPECT_FALSE(bar->navigable);
    Key(KeyCode::Tab);
    EXPECT_EQ(Focus(), button) << "scrollbars are not focused";
    EXPECT_TRUE(Events().focusVisible());

    // A press on the empty world (the steering finger) keeps keyboard use...
    Tap(Vector2(100, 100));
    EXPECT_TRUE(Events().focusVisible());
    // ...a press on the interface ends it.
    Tap(button->ClickPoint());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Events().focusVisible());
    Key(KeyCode::Return);
    EXPECT_TRUE(Events().focusVisible());
    EXPECT_EQ(clicks, 1) << "the first key after the pointer only shows the focus";
    Key(KeyCode::Return);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
