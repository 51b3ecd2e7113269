// Overlay widgets: enemy markers (placement, death and return, level text, render scale),
// eaten-point pop-ups and the joystick view.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/game/battle_ui/BattleUiFixture.h"

namespace {

using namespace Zelvo::GameUI;
using battleui::BattleUiTest;
using engine::Vector3;

// ---- placement rule on its own: a rectangle of camera pixels

TEST(MarkerPlacement, InsideOutsideAndTheBorderArrow) {
    // Spans x 100 to 900 and y 200 to 1200, so the edges lie 400 and 500 from the centre.
    const engine::Rect r(100, 200, 800, 1000);  // centre (500, 700)
    // Points inside keep their position and depth and get angle 0; points outside move to the
    // border with z 0. The angle turns an arrow that points down at 0: 90 is right, 180 up, 270
    // left. Left and bottom edges belong to the rectangle, right and top do not.
    const struct {
        const char* what;
        Vector3 p;
        bool inside;
        Vector3 at;
        float angle;
    } cases[] = {
        {"inside", {300, 400, 10}, true, {300, 400, 10}, 0},
        {"left and bottom edges are inside", {100, 200, 10}, true, {100, 200, 10}, 0},
        {"on the right edge is outside", {900, 700, 10}, false, {900, 700, 0}, 90},
        {"on the top edge is outside", {500, 1200, 10}, false, {500, 1200, 0}, 180},
        {"straight above", {500, 9000, 10}, false, {500, 1200, 0}, 180},
        {"straight right", {4000, 700, 10}, false, {900, 700, 0}, 90},
        {"straight below", {500, -3000, 10}, false, {500, 200, 0}, 0},
        {"straight left", {-50, 700, 10}, false, {100, 700, 0}, 270},
        {"behind the camera is mirrored", {-4000, -700 * 1.0f, -3}, false, {900, 700, 0}, 90},
    };
    // The last case lies behind the camera: (-4000, -700) with negative depth is mirrored to
    // (4000, 700), which is straight right of the centre and lands on (900, 700).
    for (const auto& c : cases) {
        EnemyMarkerViewer::Placement out;
        ASSERT_TRUE(EnemyMarkerViewer::Place(c.p, r, out)) << c.what;
        EXPECT_EQ(out.inside, c.inside) << c.what;
        EXPECT_NEAR(out.position.x, c.at.x, 1e-3) << c.what;
        EXPECT_NEAR(out.position.y, c.at.y, 1e-3) << c.what;
        EXPECT_NEAR(out.position.z, c.at.z, 1e-3) << c.what;
        EXPECT_NEAR(out.angle, c.angle, 1e-3) << c.what;
    }
    // A diagonal to the upper right meets the top edge first when it is steeper than the corner.
    EnemyMarkerViewer::Placement out;
    // The offset from the centre is (200, 2000). The top edge is reached at 500 / 2000 = 0.25 of
    // it, the right edge only at 400 / 200 = 2 times, so the arrow stops at x = 500 + 0.25 * 200 =
    // 550.
    ASSERT_TRUE(EnemyMarkerViewer::Place({700, 2700, 1}, r, out));
    EXPECT_FALSE(out.inside);
    EXPECT_NEAR(out.position.y, 1200, 1e-3);
    EXPECT_NEAR(out.position.x, 550, 1e-3);
}

// ---- markers over a real camera

class MarkerTest : public BattleUiTest {
protected:
    void SetUp() override {
        BattleUiTest::SetUp();
        EnemyMarkerViewer* viewer = ui->EnemyMarkerViewer();
        viewer->xMin = viewer->yMin = 8;  // a centred rectangle keeps the expected numbers plain
        viewer->width = viewer->higth = 84;
        ui->ShowClassicRoundGameScreen(counter, timing);
        bot = MakeSlime("Bob");
        bot->Level = 3;
        bot->color = engine::Color(1, 0.5f, 0, 1);
        // Level and colour are set before this call because the new marker takes its text and
        // colour from the bot here.
        ui->EnemyMarkerViewer()->OnEnemyCreate(*bot);
        ASSERT_EQ(ui->EnemyMarkerViewer()->markers.size(), 1u);
        // Kept as a pointer of its own: on death the viewer drops the marker from its list, while
        // the object lives on, hidden.
        marker = ui->EnemyMarkerViewer()->markers[0];
    }
    // World x at distance 10 that lands on a given fraction of the camera image's width.
    float WorldXAt(float fraction) const {
        // Half the height seen at distance 10 is 10 * tan(fov / 2); times the aspect it is half
        // the width. With a 60 degree view and an aspect of 0.5625 that is 5.77 and 3.25, so a
        // fraction of 0.95 gives x = 0.45 * 2 * 3.25, about 2.92. It holds for a camera at the
        // origin looking along z.
        const float halfHeight = 10 * std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180);
        return (fraction - 0.5f) * 2 * halfHeight * camera->aspect();
    }
    TimeCounter counter{90};
    Zelvo::Avatar::Slime* bot = nullptr;
    Marker* marker = nullptr;
};

TEST_F(MarkerTest, MarkerFollowsItsBotAtRenderScaleBelowOne) {
    engine::RenderSettings::SetRenderScale(0.75f);
    ASSERT_EQ(camera->pixelWidth(), 810);
    EXPECT_EQ(marker->nick->text, "Bob");
    EXPECT_EQ(marker->levels->text, "3lvl");
    EXPECT_EQ(marker->nick->color, bot->color);

    bot->transform().SetPosition({0, 0, 10});  // the middle of the picture
    Frames(1);
    EXPECT_TRUE(marker->insideMarker->gameObject().activeSelf());
    EXPECT_FALSE(marker->outsideMarker->gameObject().activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 540, 0.5f) << "in screen pixels, not the smaller image's";
    EXPECT_NEAR(marker->transform().position().y, 960, 0.5f);

    // 95 % across the picture lies beyond the inner rectangle (8 % .. 92 %): an arrow on its
    // right edge, drawn at the screen's 92 %.
    bot->transform().SetPosition({WorldXAt(0.95f), 0, 10});
    Frames(1);
    EXPECT_FALSE(marker->insideMarker->gameObject().activeSelf());
    EXPECT_TRUE(marker->outsideMarker->gameObject().activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 0.92f * 1080, 0.5f);
    EXPECT_NEAR(marker->transform().position().y, 960, 0.5f);
    // The arrow's tip (the arrow icon points along its x axis, turned to point down as
    // authored) points at the bot.
    const Vector3 tip = marker->outsideMarker->transform().rotation() * Vector3(1, 0, 0);
    EXPECT_NEAR(tip.x, 1, 1e-4);
    EXPECT_NEAR(tip.y, 0, 1e-4);

    // 90 % is still inside.
    bot->transform().SetPosition({WorldXAt(0.90f), 0, 10});
    Frames(1);
    EXPECT_TRUE(marker->insideMarker->gameObject().activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 0.90f * 1080, 0.5f);
    engine::RenderSettings::SetRenderScale(1);
}

TEST_F(MarkerTest, ABotAboveGetsAnUpwardArrowMidTop) {
    bot->transform().SetPosition({0, 40, 10});
    Frames(1);
    ASSERT_TRUE(marker->outsideMarker->gameObject().activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 540, 0.5f);
    EXPECT_NEAR(marker->transform().position().y, 0.92f * 1920, 0.5f);
    const Vector3 tip = marker->outsideMarker->transform().rotation() * Vector3(1, 0, 0);
    EXPECT_NEAR(tip.y, 1, 1e-4);
}

// The texts of a marker's label as the layout sees them, in screen pixels.
engine::Rect LabelOnScreen(const Marker& m) {
    const float scale = m.nick->rectTransform().canvas()->scaleFactor();
    const engine::Rect box = m.nick->rectTransform().GetScreenRect();
    const engine::Rect levels = m.levels->rectTransform().GetScreenRect();
    const float half = std::max(EstimatedTextWidth(*m.nick), EstimatedTextWidth(*m.levels)) * 0.5f * scale;
    return engine::Rect(box.center().x - half, levels.yMin(), 2 * half, box.yMax() - levels.yMin());
}

TEST_F(MarkerTest, LabelsStayWholeOnTheScreenAndGiveWayToEachOther) {
    const engine::Rect screen(0, 0, 1080, 1920);
    bot->Nickname = "SquishWombat";
    marker->nick->text = bot->Nickname;
    // The bot in the corner of the inner rectangle: its name would run off the left edge.
    bot->transform().SetPosition({WorldXAt(0.09f), 0, 10});
    Frames(1);
    ASSERT_TRUE(marker->insideMarker->gameObject().activeSelf());
    engine::Rect r = LabelOnScreen(*marker);
    EXPECT_GE(r.xMin(), 0) << "the name is cut at the left edge";
    EXPECT_NEAR(marker->transform().position().x, 0.09f * 1080, 0.5f) << "the pointer stays at the bot";

    // Five more on the same spot: each label is whole on the screen; the readable ones do not
    // overlap; those that find no room are faded, not drawn over the others.
    std::vector<Marker*> all = {marker};
    for (int i = 0; i < 5; ++i) {
        Zelvo::Avatar::Slime* other = MakeSlime("Blob" + std::to_string(i));
        other->transform().SetPosition({WorldXAt(0.09f), 0, 10});
        ui->EnemyMarkerViewer()->OnEnemyCreate(*other);
        all.push_back(ui->EnemyMarkerViewer()->markers.back());
    }
    Frames(1);
    std::vector<engine::Rect> readable;
    for (Marker* m : all) {
        r = LabelOnScreen(*m);
        EXPECT_TRUE(r.xMin() >= 0 && r.xMax() <= screen.xMax() && r.yMin() >= 0 && r.yMax() <= screen.yMax())
            << m->nick->text;
        if (engine::CanvasGroup::GroupAlpha(m->nick->gameObject()) < 1) continue;
        for (const engine::Rect& q : readable) EXPECT_FALSE(r.Overlaps(q)) << m->nick->text;
        readable.push_back(r);
    }
    // A label climbs over at most three others: four stay readable, the other two give way.
    EXPECT_EQ(readable.size(), 4u);
}

TEST_F(MarkerTest, DeathHidesTheMarkerAndTheReturnBringsItBack) {
    bot->transform().SetPosition({0, 0, 10});
    Frames(1);
    bot->Die();
    EXPECT_TRUE(ui->EnemyMarkerViewer()->markers.empty());
    EXPECT_FALSE(marker->gameObject().activeSelf());

    bot->Resurrect();
    ASSERT_EQ(ui->EnemyMarkerViewer()->markers.size(), 1u);
    EXPECT_TRUE(marker->gameObject().activeSelf());
    bot->transform().SetPosition({WorldXAt(0.25f), 0, 10});
    Frames(1);
    EXPECT_TRUE(marker->insideMarker->gameObject().activeSelf());
    EXPECT_FALSE(marker->outsideMarker->gameObject().activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 0.25f * 1080, 0.5f) << "updated again every frame";

    bot->Level = 4;
    // Level is a plain field, so the text changes only when LevelChanged is raised.
    bot->LevelChanged.Raise();
    EXPECT_EQ(marker->levels->text, "4lvl");
}

// ---- eaten-point pop-ups

TEST_F(BattleUiTest, PopUpsSpringFromTheViewerAndReturnToThePool) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    EatenPointViewer* viewer = ui->ClassicPlayScreen()->pointViewer;
    viewer->ShowPoint(0, {0, 0, 10});
    viewer->ShowPoint(100, {0, 0, 10});
    // The pool is filled ahead: two pop-ups use its first two texts, in order, and its size stays
    // at kPoolSize.
    ASSERT_EQ(viewer->Pool()->Size(), EatenPointViewer::kPoolSize);
    engine::Text* small = viewer->Pool()->Items()[0];
    engine::Text* big = viewer->Pool()->Items()[1];
    EXPECT_EQ(small->text, "+0");
    EXPECT_EQ(big->text, "+100");
    // Both pop-ups started together, so at any frame they stand at the same point of their curves
    // and the ratio of their scales shows the bite size alone.
    Frames(10);
    EXPECT_NEAR(big->transform().localScale().x, 2 * small->transform().localScale().x, 1e-4)
        << "a bite of 100 draws twice as large as a bite of 0";
    // Moved relative to the viewer's own place (the layout's curves go up).
    const Vector3 o = viewer->transform().position();
    EXPECT_GT(big->transform().position().y, o.y);
    EXPECT_NEAR(big->transform().position().y, small->transform().position().y, 1e-3);

    Frames(55);
    EXPECT_FALSE(small->gameObject().activeSelf()) << "gone after a second";
    EXPECT_FALSE(big->gameObject().activeSelf());

    // No frame passes between the calls, so none of the texts is returned in time and the eleventh
    // has to be added.
    for (int i = 0; i < 11; ++i) viewer->ShowPoint(1, {0, 0, 10});
    EXPECT_EQ(viewer->Pool()->Size(), 11) << "the pool grows when all ten are in use";
    Frames(70);
    for (int i = 0; i < 3; ++i) viewer->ShowPoint(1, {0, 0, 10});
    EXPECT_EQ(viewer->Pool()->Size(), 11) << "and reuses returned texts";
}

// ---- joystick view

TEST_F(BattleUiTest, JoystickFadesInFollowsTheFingerAndGlidesBack) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    JoystickView* view = ui->ClassicPlayScreen()->joystickView;
    input->onTouch.Raise({300, 400, 0});
    EXPECT_TRUE(view->visible);
    // sizeDelta is in canvas units. The base is larger than its ring, 702 against 540 here; 540 is
    // twice a quarter of the 1080 pixel side.
    EXPECT_EQ(view->downPiece->sizeDelta(), engine::Vector2(702, 702));
    EXPECT_EQ(view->downPiece->transform().position(), Vector3(300, 400, 0));
    EXPECT_EQ(view->upPiece->transform().position(), Vector3(300, 400, 0));
    const auto ring = view->downPiece->transform().Find("Ring")->gameObject().GetComponent<engine::RectTransform>();
    EXPECT_NEAR(ring->GetScreenRect().width, 540, 1);
    // The fade takes ten frames, a sixth of a second, so five reach half.
    Frames(5);
    EXPECT_NEAR(view->canvasGroup->alpha(), 0.5f, 1e-4);
    Frames(5);
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha(), 1);

    input->onMoved.Raise({400, 500, 0});
    EXPECT_EQ(view->upPiece->transform().position(), Vector3(400, 500, 0));
    EXPECT_EQ(view->downPiece->transform().position(), Vector3(300, 400, 0));

    input->unTouch.Raise();
    EXPECT_FALSE(view->visible);
    Frames(10);  // 1/6 s
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha(), 0);
    const float gap = (view->upPiece->transform().position() - Vector3(300, 400, 0)).magnitude();
    // The finger was let go 100 pixels away on both axes, a gap of about 141. After ten frames
    // less than a fifth, about 28, may be left.
    EXPECT_LT(gap, 0.2f * std::sqrt(2.0f) * 100);
    Frames(30);
    EXPECT_LT((view->upPiece->transform().position() - Vector3(300, 400, 0)).magnitude(), 0.5f);

    // The round releases the joystick before pausing: it still fades behind the offer.
    input->onTouch.Raise({300, 400, 0});
    Frames(10);
    ui->Untouch();
    engine::Time::SetTimeScale(0);
    // Game time stands still, so the fade has to run on unscaled time.
    Frames(10);
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha(), 0);
}

TEST_F(BattleUiTest, JoystickBaseIsLargerOnALandscapeScreen) {
    engine::Screen::SetResolution(1920, 1080);
    TimeCounter counter(90);
    ui->ShowEatAllRoundGameScreen(counter, *engine::GameObject::Create("Court")->AddComponent<FoodCourt>(), timing);
    input->onTouch.Raise({800, 300, 0});
    JoystickView* view = ui->EatAllPlayScreen()->joystickView;
    // 1248 * 1080 / 1920 = 702: the canvas scale shrinks the larger base to the size it had in
    // portrait, so the ring measures 540 again.
    EXPECT_EQ(view->downPiece->sizeDelta(), engine::Vector2(1248, 1248));
    Frames(1);
    // Drawn, the ring spans the steering radius: a quarter of the shorter side each way.
    const auto ring = view->downPiece->transform().Find("Ring")->gameObject().GetComponent<engine::RectTransform>();
    EXPECT_NEAR(ring->GetScreenRect().width, 540, 1);
    // Eat All has no markers and no kills.
    player->AddKill();
    EXPECT_FALSE(ui->EnemyMarkerViewer()->gameObject().activeSelf());
}

}  // namespace
