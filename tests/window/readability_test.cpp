// What a player reads on the menu and battle screens, drawn on Mesa's software GL (3.3 core and
// ES 3.0) at a phone's 540 x 960: the consent panel's title, the skill cards' video icon clear
// of its label, the name box's caret and selected old name, the selected skin's mark, the
// time-out warning clear of the extra-time offer, and the Eat All bar. Set
// GLOOPOLIS_UI_SNAPSHOTS to a folder to get the PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/device/TouchScreenKeyboard.h"
#include "game/battle_ui/EatProgress.h"
#include "game/battle_ui/PlayScreens.h"
#include "game/battle_ui/TimeRunningOutView.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/SkillButton.h"
#include "game/menu/UserChangeName.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;
using engine::Rect;

constexpr int kWidth = 540, kHeight = 960;

// The screen rectangle that holds the ink of `text` (its colour next to a contrasting pixel),
// or an empty one.
Rect InkBounds(const RgbaImage& img, const engine::Text& text, Rect area) {
    const Rgb ink = ToRgb(text.color);
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    const int ax0 = std::max(0, static_cast<int>(area.xMin())), ax1 = std::min(img.width, static_cast<int>(area.xMax()));
    const int ay0 = std::max(0, static_cast<int>(area.yMin())), ay1 = std::min(img.height, static_cast<int>(area.yMax()));
    for (int y = ay0; y < ay1; ++y)
        for (int x = ax0; x < ax1; ++x)
            if (InkPixels(img, Rect(static_cast<float>(x), static_cast<float>(y), 1, 1), ink, 40, 90) > 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return Rect(0, 0, 0, 0);
    return Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1));
}

Rect Grow(Rect r, float by) { return Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by); }

class ReadabilityTest : public GlShotTest<kWidth, kHeight> {
protected:
    // A battle of `mode` in NewYork, set up as the menu leaves it.
    void StartModeBattle(GameSettings::GameMode mode) { StartBattle(kWidth, kHeight, 11, mode); }
};

// The consent panel: its text starts near the panel's top (no empty band above it) and the
// links that have an address are drawn.
TEST_P(ReadabilityTest, ConsentPanelHasNoEmptyTitleBand) {
    StartApp(kWidth, kHeight, 5);
    OpenConsent();
    const RgbaImage img = Shot("consent");
    GDPRScreen* consent = Menu()->ConsentScreen();
    engine::Transform* panelT = consent->transform().Find("Panel");
    ASSERT_NE(panelT, nullptr);
    const Rect panel = panelT->gameObject().GetComponent<engine::RectTransform>()->GetScreenRect();
    // The first ink of any text on the panel, from the top.
    float firstInk = panel.yMin();
    for (engine::Text* t : panelT->gameObject().GetComponentsInChildren<engine::Text>()) {
        const Rect r = InkBounds(img, *t, t->rectTransform().GetScreenRect());
        if (r.width > 0) firstInk = std::max(firstInk, r.yMax());
    }
    const float band = panel.yMax() - firstInk;
    EXPECT_LT(band, panel.height * 0.12f) << "empty band of " << band << " px above the first text of a "
                                          << panel.height << " px panel";
    for (engine::Button* link : {consent->termsServiceButton, consent->privacyPolicyButton}) {
        if (!link->gameObject().activeInHierarchy()) continue;
        EXPECT_GT(TextInk(img, *link->GetComponentInChildren<engine::Text>()), 30) << link->gameObject().name;
    }
}

// At 540 px the skill cards' video icon stays clear of "Watch ad"; the labels read the effect.
TEST_P(ReadabilityTest, SkillCardsAtPhoneWidth) {
    StartApp(kWidth, kHeight, 5);
    OpenConsent();
    engine::Tap(Engine(), *Menu()->ConsentScreen()->acceptButton);
    ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 20)) << "the main screen did not show";
    Seconds(1);
    const RgbaImage img = Shot("menu_main");
    Zelvo::MainUI::SkillButton& skills = *Main().skillButton;
    const std::pair<engine::Image*, engine::Text*> cards[] = {{skills.speedPriceType, skills.speedPrice},
                                                             {skills.foodPointPriceType, skills.foodPointPrice},
                                                             {skills.currencyPriceType, skills.currencyPrice}};
    // Where each label draws, measured with its (white) icon taken away for one frame.
    for (const auto& [icon, label] : cards) {
        ASSERT_TRUE(icon->gameObject().activeInHierarchy());
        icon->gameObject().SetActive(false);
    }
    const RgbaImage labels = Shot("menu_main_labels_only");
    for (const auto& [icon, label] : cards) {
        icon->gameObject().SetActive(true);
        const Rect iconRect = icon->rectTransform().GetScreenRect();
        const Rect button = label->transform().parent()->gameObject().GetComponent<engine::RectTransform>()->GetScreenRect();
        // The middle of the button's height: its rounded corners (the white card behind) stay out.
        const Rect band(button.xMin() + 2, button.yMin() + button.height * 0.3f, button.width - 4, button.height * 0.4f);
        const Rect ink = InkBounds(labels, *label, band);
        ASSERT_GT(ink.width, 10) << label->text;
        EXPECT_GE(ink.xMin(), iconRect.xMax() + 2) << "'" << label->text << "' runs under its icon";
        EXPECT_LE(ink.xMax(), button.xMax() - 4) << "'" << label->text << "' runs to the button's edge";
    }
    for (engine::Text* value : {skills.speedProgressValue, skills.foodPointProgressValue, skills.currencyProgressValue})
        EXPECT_GT(TextInk(img, *value), 20) << value->text;
}

// Tapping the name shows a caret and the old name selected, in the selection colour.
TEST_P(ReadabilityTest, NameBoxShowsTheCaretAndTheSelectedOldName) {
    StartApp(kWidth, kHeight, 5);
    OpenConsent();
    engine::Tap(Engine(), *Menu()->ConsentScreen()->acceptButton);
    ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 20));
    Seconds(1);
    Zelvo::MainUI::UserChangeName& name = *Main().userChangeName;
    ClickButton(*name.nameButton);
    ASSERT_TRUE(RunUntil([] { return engine::TouchScreenKeyboard::Current() != nullptr; }, 2));
    Step();
    Step();
    const RgbaImage img = Shot("name_selected");
    const Rect box = Grow(name.nameText->rectTransform().GetScreenRect(), 4);
    EXPECT_GT(InkPixels(img, box, ToRgb(name.selectionColor), 40, 90), 30) << "the old name in the selection colour";
    // Typing replaces it; the caret follows what was typed.
    engine::TouchScreenKeyboard::Current()->Type("Zed");
    Step();
    const RgbaImage typed = Shot("name_typed");
    EXPECT_EQ(name.nameText->displayedText().rfind("Zed", 0), 0u) << name.nameText->text;
    EXPECT_GT(InkPixels(typed, box, ToRgb(name.nameText->color), 40, 90), 30);
    EXPECT_LT(InkPixels(typed, box, ToRgb(name.selectionColor), 40, 90), 10) << "no selection left once typing";
}

// The avatar in use carries a "Selected" mark on the avatars screen.
TEST_P(ReadabilityTest, SelectedSkinIsMarked) {
    StartApp(kWidth, kHeight, 5);
    OpenConsent();
    engine::Tap(Engine(), *Menu()->ConsentScreen()->acceptButton);
    ASSERT_TRUE(RunUntil([&] { return MainShown(); }, 20));
    ClickButton(*Main().skinsButton);
    Zelvo::MainUI::AvatarsScreen* avatars = Menu()->mainUI->avatarScreen;
    ASSERT_TRUE(RunUntil([&] { return avatars->gameObject().activeInHierarchy() && avatars->exitButton->IsInteractable(); }, 10));
    Seconds(1);
    const RgbaImage img = Shot("avatars_selected");
    engine::Transform* mark = avatars->transform().Find("SelectedMark");
    ASSERT_NE(mark, nullptr) << "the layout has no selected mark";
    ASSERT_TRUE(mark->gameObject().activeInHierarchy()) << "the avatar in use is not marked";
    engine::Text* label = mark->gameObject().GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_GT(TextInk(img, *label), 40) << "'" << label->text << "'";
    // Browsing to an avatar not in use takes the mark away.
    ClickButton(*avatars->nextButton);
    Seconds(1);
    EXPECT_FALSE(mark->gameObject().activeInHierarchy());
}

// The end-of-round warning and the extra-time offer that opens as it ends do not cover each
// other. The bots are held and the round's clock is moved on by hand, so no bot eats the player on the way.
TEST_P(ReadabilityTest, TimeWarningStaysClearOfTheExtraTimeOffer) {
    StartModeBattle(GameSettings::GameMode::Classic);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.5f; }, 10));
    HoldBots();
    TimeCounter& clock = *Round()->timeCounter;
    clock.Update(46 - clock.CurTime());  // past half time: its offer opens
    std::string name;
    Halvane::UI::SelectionWindow* half = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (half = OpenOffer(&name)) != nullptr; }, 5)) << "no half-time offer";
    ASSERT_EQ(name, "halfTime");
    Seconds(0.5);
    ClickButton(*half->refuseButton);
    ASSERT_TRUE(RunUntil([&] { return !half->gameObject().activeInHierarchy(); }, 5));
    clock.Update(84 - clock.CurTime());
    Halvane::UI::SelectionWindow* extra = nullptr;
    Zelvo::GameUI::TimeRunningOutView* warning = UI()->ClassicPlayScreen()->timeRunningOutView;
    ASSERT_TRUE(RunUntil([&] { return warning->canvasGroup->alpha() > 0.99f; }, 3)) << "no warning before the end";
    const RgbaImage before = Shot("battle_time_warning");
    EXPECT_GT(TextInk(before, *warning->topic), 40) << "'" << warning->topic->text << "'";
    ASSERT_TRUE(RunUntil([&] { return (extra = OpenOffer(&name)) != nullptr; }, 8)) << "no extra-time offer";
    ASSERT_EQ(name, "extraTime");
    engine::Transform* panelT = extra->transform().Find("Panel");
    const Rect panel = engine::RequireRectTransform(panelT ? panelT->gameObject() : extra->gameObject()).GetScreenRect();
    // While the offer opens and stays, whatever of the warning is still shown is clear of it.
    for (int shot = 0; shot < 4; ++shot) {
        const RgbaImage img = Shot("battle_extra_time_" + std::to_string(shot));
        if (warning->canvasGroup->alpha() > 0.05f && warning->gameObject().activeInHierarchy()) {
            const Rect warn = engine::RequireRectTransform(warning->gameObject()).GetScreenRect();
            EXPECT_TRUE(warn.yMin() >= panel.yMax() || warn.yMax() <= panel.yMin())
                << "shot " << shot << ": warning y " << warn.yMin() << ".." << warn.yMax() << " (alpha "
                << warning->canvasGroup->alpha() << "), offer y " << panel.yMin() << ".." << panel.yMax();
        }
        Seconds(0.25);
    }
}

// The Eat All bar: the place thresholds are evenly spaced marks, and the fill sits where the
// share is among them (so the first tiers are real progress, not a sliver at the left end).
TEST_P(ReadabilityTest, EatAllBarReadsAfterTheFirstBites) {
    StartModeBattle(GameSettings::GameMode::EatAll);
    wander = true;
    Zelvo::GameUI::EatAllPlayScreen* screen = UI()->EatAllPlayScreen();
    Zelvo::GameUI::EatProgress* bar = screen->eatProgress;
    ASSERT_TRUE(RunUntil([&] { return RoundTime() >= 12 || OpenOffer(nullptr); }, 40));
    StopWandering();
    Step();
    const RgbaImage img = Shot("battle_eatall");
    ASSERT_NE(bar->percent->text, "0%") << "nothing eaten in twelve seconds";
    const Rect full = bar->sizeReference->GetScreenRect();
    // The marks: light columns along a row near the bar's bottom edge (under the percent text).
    const int row = static_cast<int>(full.yMin()) + 4;
    std::vector<float> marks;
    bool inMark = false;
    int start = 0;
    for (int x = static_cast<int>(full.xMin()) + 1; x < static_cast<int>(full.xMax()) - 1; ++x) {
        const Rgb c = gltest::PixelAt(img, x, row);
        const bool light = std::min({c.r, c.g, c.b}) > 150;
        if (light && !inMark) start = x;
        if (!light && inMark) marks.push_back(0.5f * static_cast<float>(start + x - 1));
        inMark = light;
    }
    ASSERT_EQ(marks.size(), 7u) << "the seven inner place thresholds";
    const float gap = (marks.back() - marks.front()) / 6;
    EXPECT_NEAR(marks.front() - full.xMin(), full.width / 8, 2);
    for (size_t i = 1; i < marks.size(); ++i) EXPECT_NEAR(marks[i] - marks[i - 1], gap, 2) << "mark " << i;
    const float fill = bar->fill->GetScreenRect().width;
    const float stub = bar->MinimumFill() * full.width / bar->sizeReference->rect().width;
    EXPECT_NEAR(fill, std::max(stub, full.width * bar->BarPosition(std::stof(bar->percent->text) / 100)), full.width / 16)
        << "the fill at " << bar->percent->text;
    EXPECT_GT(fill, 10) << "the first bites show as more than a hairline";
    EXPECT_GT(TextInk(img, *bar->percent), 20);
}

// The Deathmatch result row shows the coins next to the coin, and the Classic results show the
// player's own row however low they finished.
TEST_P(ReadabilityTest, ResultRowsShowThePlayersCoins) {
    for (const auto mode : {GameSettings::GameMode::Deathmatch, GameSettings::GameMode::Classic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        StartModeBattle(mode);
        ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.5f; }, 10));
        TimeCounter& clock = *Round()->timeCounter;
        // Past half time, then to the end, every offer refused on the way.
        for (float to : {clock.overallTime * 0.5f + 1, clock.overallTime}) {
            clock.Update(to - clock.CurTime());
            Halvane::UI::SelectionWindow* w = nullptr;
            if (!RunUntil([&] { return (w = OpenOffer(nullptr)) != nullptr || Round()->IsEnded(); }, 5) || !w) continue;
            Seconds(0.5);
            ClickButton(*w->refuseButton);
            RunUntil([&] { return !w->gameObject().activeInHierarchy() || Round()->IsEnded(); }, 5);
        }
        ASSERT_TRUE(Round()->IsEnded());
        Seconds(1.5);
        const bool deathmatch = mode == GameSettings::GameMode::Deathmatch;
        const RgbaImage img = Shot(deathmatch ? "deathmatch_result" : "classic_result");
        Zelvo::Avatar::Slime* player = Player();
        Zelvo::GameUI::PoinView* row = nullptr;
        if (deathmatch) {
            row = UI()->deathmatchGameOverScreen->pointView;
        } else {
            for (Zelvo::GameUI::PoinView* r : UI()->classicGameOverScreen->pointViews)
                if (r->greenBG && r->greenBG->activeInHierarchy()) row = r;
        }
        ASSERT_NE(row, nullptr) << "no row of the player's";
        EXPECT_EQ(row->nickname->text, player->Nickname);
        EXPECT_EQ(row->point->text, std::to_string(player->EarnedCurrency));
        EXPECT_GT(TextInk(img, *row->point), 5) << "the amount '" << row->point->text << "' is drawn";
        application.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, ReadabilityTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
