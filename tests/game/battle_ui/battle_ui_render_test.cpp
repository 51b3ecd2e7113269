// The battle layout drawn on real GL in portrait and landscape: the offer's buttons show their
// colours where the layout puts them, a disabled confirm is drawn faded, and the top bar is
// inked. Set GLOOPOLIS_UI_SNAPSHOTS to a folder to also get the pictures as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Camera.h"
#include "game/battle_ui/GameUI.h"
#include "game/common/Loc.h"
#include "tests/engine/backend/GlTestSupport.h"
#include "tests/game/battle_ui/BattleUiFixture.h"

namespace {

using namespace gltest;
using namespace Zelvo::GameUI;

// One screen size to run the tests at. The name ends up in the test name and in the snapshot file
// name, so it must be unique and made of letters, digits or underscores.
struct Orientation {
    int width, height;
    const char* name;
};

// Each test shows a screen, renders it, then measures what share of a widget's screen rectangle
// has the expected colour. Comparing shares instead of whole pictures lets the same numbers hold
// in both orientations.
class BattleUiRenderTest : public GlTest, public ::testing::WithParamInterface<Orientation> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the layout would still be built.
        if (IsSkipped() || HasFatalFailure()) return;
        Loc::LoadData();
        engine.screen.width = GetParam().width;
        engine.screen.height = GetParam().height;
        root = engine::DataLoader::BuildTemplate(engine, "ui/battle/BattleUI", nullptr);
        ui = root->GetComponent<GameUI>();
        auto* o = engine::GameObject::Create("Player");
        player = o->AddComponent<Zelvo::Avatar::Slime>();
        o->AddComponent<Zelvo::Avatar::PlayerInput>();
        player->Nickname = "Hero";
        player->SlimeProgress = SlimeProgress::Load("tables/SlimeProgressPlayer");
        ui->Initialize(player);
    }
    void TearDown() override {
        // The time scale is static, so a value left by one test would carry over into the next.
        engine::Time::SetTimeScale(1);
        GlTest::TearDown();
    }
    // Renders the given number of steps and returns the last picture for measuring. With the
    // variable set to a folder, "offer" in portrait is also written as offer_portrait.png there; a
    // failed write marks the test failed but still returns the picture.
    RgbaImage Snapshot(const std::string& what, int steps = 1) {
        RgbaImage img = Render(steps);
        if (const char* dir = std::getenv("GLOOPOLIS_UI_SNAPSHOTS"); dir && *dir) {
            std::string error;
            EXPECT_TRUE(engine::backend::WritePng(std::string(dir) + "/" + what + "_" + GetParam().name + ".png", img, error))
                << error;
        }
        return img;
    }
    // The distance must be strictly below the tolerance. White is checked with 10 to keep pale
    // greys out, the marker arrow with 60.
    static bool Near(Rgb c, const char* hex, int tolerance = 40) { return Distance(c, Hex(hex)) < tolerance; }
    // The face of a button: its rectangle above the darker bottom edge.
    static engine::Rect Face(const engine::Button& b) {
        // The target graphic is measured, not the button's own rectangle, which would take in the
        // bottom edge too.
        return b.targetGraphic->rectTransform().GetScreenRect();
    }

    engine::GameObject* root = nullptr;
    GameUI* ui = nullptr;
    Zelvo::Avatar::Slime* player = nullptr;
    battleui::Timing timing;
};

TEST_P(BattleUiRenderTest, OfferButtonsAreDrawnInTheirColoursAndAFadedConfirm) {
    // The callbacks are empty because no button is pressed here; the test looks at the drawing
    // alone.
    ui->ShowContinueChoice([] {}, [] {}, true, true, timing);
    RgbaImage open = Snapshot("offer", 30);
    engine::Button& ok = *ui->extraTimeWnd->okButton;
    engine::Button& refuse = *ui->extraTimeWnd->refuseButton;
    EXPECT_GT(Fraction(open, Face(ok), [](Rgb c) { return Near(c, "#8a5cf6"); }), 0.5f);
    EXPECT_GT(Fraction(open, Face(refuse), [](Rgb c) { return Near(c, "#b8bcc6"); }), 0.4f);
    const engine::Rect panel = ui->extraTimeWnd->transform().Find("Panel")->gameObject().GetComponent<engine::RectTransform>()->GetScreenRect();
    EXPECT_GT(Fraction(open, panel, [](Rgb c) { return Near(c, "#ffffff", 10); }), 0.4f) << "a white card";

    // No ad ready: the confirm is drawn at 30 %, so it no longer reads as purple.
    ui->extraTimeWnd->OkButtonActive(false);
    RgbaImage faded = Snapshot("offer_no_ad", 1);
    // The rectangle that had to be over 50 % purple must now be under 5 %. The refuse button keeps
    // its 40 % bound, which shows that the fade touches the confirm alone.
    EXPECT_LT(Fraction(faded, Face(ok), [](Rgb c) { return Near(c, "#8a5cf6"); }), 0.05f);
    EXPECT_GT(Fraction(faded, Face(refuse), [](Rgb c) { return Near(c, "#b8bcc6"); }), 0.4f);
}

TEST_P(BattleUiRenderTest, PlayScreenAndGameOverAreInked) {
    // The counter is passed by reference and stays a local of the test, so it outlives both
    // renders.
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    player->Level = 3;
    player->EatenPoint = 40;
    // Raised by hand, after the level and points are set, to send the event of a bite without any
    // food in the scene.
    player->Ate.Raise(5);
    RgbaImage play = Snapshot("classic_play", 2);
    // Counts a pixel as ink when it is far from the background, whatever the text colour is.
    auto inked = [](Rgb c) { return Distance(c, Hex("#a8d1f0")) > 60; };  // against the clear colour
    const ClassicPlayScreen& s = *ui->ClassicPlayScreen();
    EXPECT_GT(Fraction(play, s.timeText->rectTransform().GetScreenRect(), inked), 0.05f);
    EXPECT_GT(Fraction(play, s.levelText->rectTransform().GetScreenRect(), [](Rgb c) { return Near(c, "#3ccf6e"); }), 0.3f)
        << "the green level badge";

    // One slime is enough, since the rows may outnumber the standings.
    std::vector<Zelvo::Avatar::Slime*> standings = {player};
    ui->ShowClassicGameOver(standings, Loc::Text("TIMEISUP"), [] {});
    RgbaImage over = Snapshot("classic_game_over", 2);
    engine::Button& cont = *ui->classicGameOverScreen->continueBtn;
    EXPECT_GT(Fraction(over, Face(cont), [](Rgb c) { return Near(c, "#3ccf6e"); }), 0.5f);
}

TEST_P(BattleUiRenderTest, WarningMarkersJoystickAndCountdownAreDrawn) {
    auto* camObject = engine::GameObject::Create("Camera");
    camObject->AddComponent<engine::Camera>();
    TimeCounter counter(120);
    // The round length must agree with the counter's 120 s. The offer time of 60 s goes with the
    // warning at 55 s below.
    timing.round = 120, timing.ads = 60, timing.additional = 60;
    ui->ShowDeathMatchGameScreen(counter, timing);
    // Two bots: one in view, one far off to the right.
    for (float x : {1.0f, 40.0f}) {
        // Name, colour, level and position are set before the viewer receives the bot.
        auto* o = engine::GameObject::Create("Bot");
        auto* bot = o->AddComponent<Zelvo::Avatar::Slime>();
        bot->Nickname = x < 10 ? "Near" : "Far";
        bot->color = engine::Color(0.95f, 0.35f, 0.2f, 1);
        bot->Level = 4;
        o->transform().SetPosition({x, 0, 10});
        ui->EnemyMarkerViewer()->OnEnemyCreate(*bot);
    }
    counter.Update(55);  // the half-time warning opens at 55 s
    // The touch point scales with the screen: (270, 240) in portrait, (480, 135) in landscape. The
    // stick is then moved by (40, 30), 50 pixels away.
    const engine::Vector3 touch(0.5f * GetParam().width, 0.25f * GetParam().height, 0);
    ui->DeathMatchPlayScreen()->ShowJoystick(touch);
    ui->DeathMatchPlayScreen()->SetJoystickPosition(touch + engine::Vector3(40, 30, 0));
    ui->ShowPrepareScreen(3);
    RgbaImage img = Snapshot("deathmatch_overlays", 20);
    const TimeRunningOutView& warning = *ui->DeathMatchPlayScreen()->timeRunningOutView;
    EXPECT_GT(Fraction(img, warning.GetComponent<engine::RectTransform>()->GetScreenRect(), [](Rgb c) { return Near(c, "#ffffff", 10); }), 0.3f)
        << "the warning card is open";
    const auto& markers = ui->EnemyMarkerViewer()->markers;
    ASSERT_EQ(markers.size(), 2u);
    // Markers keep the order of creation, so index 1 is the bot at x = 40. Its colour 0.95, 0.35
    // of 255 gives the f2 and 59 looked for below.
    const engine::Rect arrow = markers[1]->outsideMarker->rectTransform().GetScreenRect();
    // A head and a shaft fill less of their square than a plain triangle would.
    EXPECT_GT(Fraction(img, arrow, [](Rgb c) { return Near(c, "#f2593a", 60); }), 0.12f) << "the far bot's arrow";
    EXPECT_TRUE(markers[0]->insideMarker->gameObject().activeInHierarchy());
}

// Runs each test twice; the last argument makes the names end in /portrait and /landscape instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Screens, BattleUiRenderTest,
                         ::testing::Values(Orientation{540, 960, "portrait"}, Orientation{960, 540, "landscape"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
