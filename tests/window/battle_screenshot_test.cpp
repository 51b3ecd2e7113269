// Screenshots of a real Classic battle in the generated NewYork, on Mesa's software GL under
// Xvfb, in an OpenGL 3.3 core and an OpenGL ES 3.0 context: the play screen mid-battle, a choice
// window with the keyboard focus on it, the ad playing over it, and the game-over screen. Each
// is checked for what must be there (a busy image, the player's slime colour around the middle,
// text strokes where the texts are, the panels and buttons in their colours), not for pixels.
// Set GLOOPOLIS_UI_SNAPSHOTS to a folder to get the PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/render/Camera.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;
using engine::Rect;
using engine::Vector2;

constexpr int kWidth = 540, kHeight = 960;

class BattleScreenshotTest : public GlShotTest<kWidth, kHeight> {
protected:
    // Plays on (steering by the arrow keys) until an offer opens; refuses those not `wanted`.
    Halvane::UI::SelectionWindow* PlayToOffer(std::string* name) {
        wander = true;
        Halvane::UI::SelectionWindow* w = nullptr;
        EXPECT_TRUE(RunUntil([&] { return (w = OpenOffer(name)) || Round()->IsEnded(); }, 120));
        return w;
    }
    static float Share(const RgbaImage& img, Rect r, Rgb colour, int tolerance = 40) {
        return gltest::Fraction(img, r, [&](Rgb c) { return Distance(c, colour) < tolerance; });
    }
    // The coloured face of a button (its child "Face"), or its own graphic.
    static const engine::Image* Face(const engine::Button& b) {
        if (const engine::Transform* t = b.transform().Find("Face"))
            if (auto* image = t->gameObject().GetComponent<engine::Image>()) return image;
        return dynamic_cast<const engine::Image*>(b.targetGraphic.get());
    }
};

// Portrait (the reference) and a landscape desktop window: the same checks hold.
class PlayScreenShot : public BattleScreenshotTest {
protected:
    void Check(int width, int height, const std::string& name);
};

TEST_P(PlayScreenShot, PlayScreenMidBattle) { Check(kWidth, kHeight, "battle_play"); }
TEST_P(PlayScreenShot, PlayScreenMidBattleInALandscapeWindow) { Check(1280, 720, "battle_play_landscape"); }

void PlayScreenShot::Check(int width, int height, const std::string& shotName) {
    StartBattle(width, height);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.1f; }, 10));
    HoldBots();
    wander = true;
    ASSERT_TRUE(RunUntil([&] { return RoundTime() >= 8 || OpenOffer(nullptr); }, 30));
    ASSERT_EQ(OpenOffer(nullptr), nullptr) << "an offer came up before the middle of the round";
    Step();
    const RgbaImage img = Shot(shotName);
    EXPECT_GT(DistinctColours(img), 150u) << "a busy city, not a blank screen";

    // The camera keeps the player near the middle, drawn in its slime colour.
    Zelvo::Avatar::Slime* player = Player();
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    engine::Vector3 p = camera->WorldToScreenPoint(player->transform().position());
    const Vector2 at(p.x * width / static_cast<float>(camera->pixelWidth()), p.y * height / static_cast<float>(camera->pixelHeight()));
    EXPECT_NEAR(at.x, width * 0.5f, width * 0.2f);
    EXPECT_NEAR(at.y, height * 0.5f, height * 0.2f);
    float hue = 0, sat = 0;
    gltest::HueSat(ToRgb(player->color), hue, sat);
    ASSERT_GT(sat, 0.4f) << "the avatar was chosen for a saturated colour";
    auto slimeLike = [&](Rgb c) {
        float h, s;
        gltest::HueSat(c, h, s);
        const float dh = std::min(std::abs(h - hue), 360 - std::abs(h - hue));
        return dh < 16 && s > 0.35f && std::max({c.r, c.g, c.b}) > 50;
    };
    const Rect middle(width * 0.3f, height * 0.3f, width * 0.4f, height * 0.4f);
    EXPECT_GT(gltest::Fraction(img, middle, slimeLike) * middle.width * middle.height, 60.0f)
        << "the slime's colour near the middle of the screen";

    // The play screen's texts are drawn: the clock, the level, the board.
    Zelvo::GameUI::ClassicPlayScreen* screen = UI()->ClassicPlayScreen();
    ASSERT_TRUE(screen->gameObject().activeInHierarchy());
    EXPECT_GT(TextInk(img, *screen->timeText), 40) << "clock '" << screen->timeText->text << "'";
    EXPECT_GT(TextInk(img, *screen->levelText), 15) << "level '" << screen->levelText->text << "'";
    int inkedNames = 0;
    for (engine::Text* name : screen->boardNames)
        if (name->gameObject().activeInHierarchy() && TextInk(img, *name) > 15) ++inkedNames;
    EXPECT_GE(inkedNames, 2) << "the top-three board";
}

TEST_P(BattleScreenshotTest, ChoiceWindowWithTheKeyboardFocusThenTheAdOverIt) {
    StartBattle(kWidth, kHeight);
    std::string name;
    Halvane::UI::SelectionWindow* w = PlayToOffer(&name);
    ASSERT_NE(w, nullptr) << "no offer in the whole round";
    StopWandering();
    Seconds(1);  // the window's opening animation
    SCOPED_TRACE(name);
    const RgbaImage img = Shot("battle_offer_" + name);

    const engine::Transform* panel = w->transform().Find("Panel");
    ASSERT_NE(panel, nullptr);
    const Rect panelRect = panel->gameObject().GetComponent<engine::RectTransform>()->GetScreenRect();
    EXPECT_GT(Share(img, panelRect, Rgb{255, 255, 255}, 10), 0.35f) << "a white card";
    EXPECT_GT(TextInk(img, *w->content), 60) << "'" << w->content->text << "'";
    // White on the grey refuse button: less contrast than over the world.
    EXPECT_GT(InkPixels(img, w->refuse->rectTransform().GetScreenRect(), ToRgb(w->refuse->color), 40, 50), 15)
        << "'" << w->refuse->text << "'";
    const engine::Image* okFace = Face(*w->okButton);
    ASSERT_NE(okFace, nullptr);
    const bool canWatch = w->okButton->IsInteractable();
    if (canWatch) {
        EXPECT_GT(Share(img, okFace->rectTransform().GetScreenRect(), ToRgb(okFace->color)), 0.4f) << "the ad button's colour";
        EXPECT_GT(TextInk(img, *w->ok), 15) << "'" << w->ok->text << "'";
    }
    // The arrows used for steering put the interface in keyboard use: the first button shows
    // the focus frame around it.
    engine::Selectable* focus = Events().focusedSelectable();
    ASSERT_TRUE(focus == w->okButton || focus == w->refuseButton);
    ASSERT_TRUE(Events().focusVisible());
    const Rect f = focus->GetScreenRect();
    const float pad = 24 * UI()->gameObject().GetComponentInChildren<engine::Canvas>()->scaleFactor();
    const Rect around(f.x - pad, f.y - pad, f.width + 2 * pad, f.height + 2 * pad);
    EXPECT_GT(Share(img, around, Rgb{255, 214, 74}, 50) * around.width * around.height, 150.0f) << "the focus frame";

    if (!canWatch) GTEST_SKIP() << "no ad was ready for this offer";
    if (focus != w->okButton) PressKey(SDLK_TAB);
    PressKey(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return Overlay().Showing(); }, 2)) << "the ad did not show";
    Seconds(1.2);
    ASSERT_TRUE(Overlay().Showing());
    const RgbaImage ad = Shot("battle_ad_" + name);
    EXPECT_GT(Share(ad, Rect(0, 0, kWidth, kHeight), Rgb{23, 15, 48}, 16), 0.5f) << "the ad covers the game";
    const engine::Text& countdown = *Overlay().Countdown();
    EXPECT_TRUE(countdown.text == "4" || countdown.text == "3") << countdown.text;
    EXPECT_GT(TextInk(ad, countdown), 80) << "the countdown's digit";
    EXPECT_GT(Share(ad, countdown.rectTransform().GetScreenRect(), Rgb{255, 214, 74}, 40), 0.04f) << "the countdown ring";
    const engine::ScreenState& s = Engine().screen;
    const Rect close = engine::SimulatedAdNetwork::CloseButtonRect(static_cast<float>(s.width), static_cast<float>(s.height));
    EXPECT_GT(Share(ad, close, Rgb{255, 255, 255}, 70), 0.08f) << "the close button's cross and rim";
}

TEST_P(BattleScreenshotTest, GameOverScreen) {
    StartBattle(kWidth, kHeight);
    for (int guard = 0; guard < 6 && !Round()->IsEnded(); ++guard) {
        std::string name;
        Halvane::UI::SelectionWindow* w = PlayToOffer(&name);
        if (!w) break;
        Seconds(0.5);
        ClickButton(*w->refuseButton);
        ASSERT_TRUE(RunUntil([&] { return !w->gameObject().activeInHierarchy() || Round()->IsEnded(); }, 5));
    }
    ASSERT_TRUE(Round()->IsEnded());
    StopWandering();
    Zelvo::GameUI::ClassicGameOverScreen* over = UI()->classicGameOverScreen;
    ASSERT_TRUE(RunUntil([&] { return over->continueBtn->IsInteractable(); }, 10));
    Seconds(1.5);
    const RgbaImage img = Shot("battle_game_over");
    EXPECT_GT(DistinctColours(img), 40u);
    EXPECT_GT(TextInk(img, *over->reason), 40) << "'" << over->reason->text << "'";
    const engine::Image* face = Face(*over->continueBtn);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(Share(img, face->rectTransform().GetScreenRect(), ToRgb(face->color)), 0.4f) << "the continue button";
    int rows = 0;
    for (Zelvo::GameUI::PoinView* row : over->pointViews)
        if (row->gameObject().activeInHierarchy() && TextInk(img, *row->nickname) > 15 && TextInk(img, *row->point) > 5) ++rows;
    EXPECT_GE(rows, 3) << "the result rows: names and points";
}

INSTANTIATE_TEST_SUITE_P(Contexts, BattleScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });
INSTANTIATE_TEST_SUITE_P(Contexts, PlayScreenShot, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
