// The whole game with the keyboard alone, as the window runs it: the real menu scene from its
// first start (the consent screen), the avatars screen and back, play, the battle of the city
// that comes next with every offer answered by keys, its game-over screen and back to the menu.
// On the way the menu and the avatars screen are drawn on Mesa's software GL in an OpenGL 3.3
// core and an OpenGL ES 3.0 context and checked for what must be there. Set
// GLOOPOLIS_UI_SNAPSHOTS to a folder to get the PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/avatars/AvatarScreenButtons.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;
using engine::Rect;

constexpr int kWidth = 540, kHeight = 960;

// The menu's screens and the two ways of pressing a button: Tab to it and Return, or a click.
class MenuFlowBase : public BattleWindowTest {
protected:
    // Until nothing covers `target` any more (a window still closing over it, a curtain).
    void WaitReachable(const engine::Selectable* target, const char* what) {
        auto reachable = [&] {
            const auto& all = Events().NavigationTargets();
            return std::find(all.begin(), all.end(), target) != all.end();
        };
        ASSERT_TRUE(RunUntil(reachable, 10)) << what << " never took presses";
    }
    // Tab until `target` has the focus (at most once round all the targets), then Return.
    void TabTo(const engine::Selectable* target, const char* what) {
        WaitReachable(target, what);
        for (size_t i = 0; i <= Events().NavigationTargets().size() + 1 && Events().focusedSelectable() != target; ++i)
            PressKey(SDLK_TAB);
        ASSERT_EQ(Events().focusedSelectable(), target) << what << " cannot be reached with Tab";
    }
    void Activate(const engine::Selectable* target, const char* what) {
        if (byMouse) {
            WaitReachable(target, what);
            ClickButton(*target);
            return;
        }
        TabTo(target, what);
        PressKey(SDLK_RETURN);
    }
    engine::Button* GameOverContinue() {
        Zelvo::GameUI::GameUI* ui = UI();
        for (Zelvo::GameUI::GameOverScreen* s : std::initializer_list<Zelvo::GameUI::GameOverScreen*>{
                 ui->classicGameOverScreen, ui->eatAllGameOverScreen, ui->deathmatchGameOverScreen})
            if (s && s->gameObject().activeInHierarchy()) return s->continueBtn;
        return nullptr;
    }
    // From the menu's first start to the main screen: the consent accepted.
    void OpenMenu() {
        Engine().LoadSceneNow("MainMenu");
        ASSERT_TRUE(RunUntil([&] { return Menu() && Menu()->ConsentScreen() && Menu()->ConsentScreen()->acceptButton &&
                                          Menu()->ConsentScreen()->acceptButton->IsInteractable(); }, 20))
            << "no consent screen on a first start";
        Activate(Menu()->ConsentScreen()->acceptButton, "Accept");
        ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 20)) << "the main screen did not show";
    }
    // Play, the battle with every offer refused, continue, and the menu again.
    void PlayABattleAndComeBack() {
        Activate(Main().playButtons->Play(), "play");
        ASSERT_TRUE(RunUntil([&] { return engine::FindObjectOfType<EntryPointGame>() != nullptr; }, 20)) << "no battle loaded";
        FindBattle();
        ASSERT_TRUE(RunUntil([&] { return Round() != nullptr; }, 10)) << "the battle has no round";
        for (int guard = 0; guard < 8 && !Round()->IsEnded(); ++guard) {
            std::string name;
            Halvane::UI::SelectionWindow* w = nullptr;
            wander = !byMouse;
            ASSERT_TRUE(RunUntil([&] { return (w = OpenOffer(&name)) || Round()->IsEnded(); }, 200)) << "stuck";
            if (!w) break;
            Seconds(0.5);
            StopWandering();
            Activate(w->refuseButton, name.c_str());
            ASSERT_TRUE(RunUntil([&] { return !w->gameObject().activeInHierarchy() || Round()->IsEnded(); }, 5));
        }
        ASSERT_TRUE(Round()->IsEnded());
        StopWandering();
        engine::Button* next = GameOverContinue();
        ASSERT_NE(next, nullptr) << "no game-over screen";
        Activate(next, "continue");
        entry = nullptr;
        ASSERT_TRUE(RunUntil([&] { return Engine().ActiveScene().name == "MainMenu" && MainShown(); }, 30))
            << "not back in the menu: " << Engine().ActiveScene().name;
    }

    bool byMouse = false;
};

class MenuFlowTest : public GlShotTest<kWidth, kHeight, MenuFlowBase> {
protected:
    static int LabelInk(const RgbaImage& img, const engine::Component& button) {
        int ink = 0;
        for (engine::Text* t : button.gameObject().GetComponentsInChildren<engine::Text>())
            if (t->gameObject().activeInHierarchy()) ink += InkPixels(img, t->rectTransform().GetScreenRect(), ToRgb(t->color), 40, 60);
        return ink;
    }
};

TEST_P(MenuFlowTest, KeyboardAloneFromTheMenuThroughABattleAndBack) {
    StartApp(kWidth, kHeight, 5);
    OpenMenu();
    Seconds(1);

    const RgbaImage menu = Shot("menu_main");
    EXPECT_GT(DistinctColours(menu), 60u);
    engine::Button* play = Main().playButtons->Play();
    ASSERT_NE(play, nullptr);
    EXPECT_GT(LabelInk(menu, *play), 30) << "the play button's label";
    EXPECT_GT(LabelInk(menu, *Main().skinsButton) + LabelInk(menu, *Main().optionsButton), 0)
        << "the avatars and options buttons' labels or icons";

    // The avatars screen and back.
    Activate(Main().skinsButton, "the avatars button");
    Zelvo::MainUI::AvatarsScreen* avatars = Menu()->mainUI->avatarScreen;
    ASSERT_NE(avatars, nullptr);
    ASSERT_TRUE(RunUntil([&] { return avatars->gameObject().activeInHierarchy() && avatars->exitButton->IsInteractable(); }, 10));
    Seconds(1);
    const RgbaImage skins = Shot("menu_avatars");
    EXPECT_GT(DistinctColours(skins), 60u);
    // The title, and the white pictograms of the exit and browsing buttons.
    EXPECT_GT(LabelInk(skins, *avatars), 30) << "the screen's texts";
    for (const engine::Button* b : {avatars->exitButton, avatars->nextButton, avatars->prevButton}) {
        if (!b || !b->gameObject().activeInHierarchy()) continue;
        EXPECT_GT(gltest::Fraction(skins, b->GetScreenRect(), [](gltest::Rgb c) { return std::min({c.r, c.g, c.b}) > 235; }), 0.03f)
            << b->gameObject().name << "'s icon";
    }
    Activate(avatars->exitButton, "the avatars screen's exit");
    ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 10)) << "the main screen did not come back";

    // Play: the battle of the city that comes next, and back.
    PlayABattleAndComeBack();
}

class MenuMouseTest : public MenuFlowBase {};

TEST_F(MenuMouseTest, MouseAloneFromTheMenuThroughABattleAndBack) {
    byMouse = true;
    StartApp(kWidth, kHeight, 5);
    OpenMenu();
    Activate(Main().skinsButton, "the avatars button");
    Zelvo::MainUI::AvatarsScreen* avatars = Menu()->mainUI->avatarScreen;
    ASSERT_NE(avatars, nullptr);
    Activate(avatars->exitButton, "the avatars screen's exit");
    ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 10)) << "the main screen did not come back";
    PlayABattleAndComeBack();
    EXPECT_FALSE(Events().focusVisible()) << "no keyboard focus shown to a mouse player";
}

INSTANTIATE_TEST_SUITE_P(Contexts, MenuFlowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
