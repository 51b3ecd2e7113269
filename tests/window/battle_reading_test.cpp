// Reading the battle on a real screen, rendered by Mesa's software GL under Xvfb in an OpenGL 3.3
// core and an OpenGL ES 3.0 context: how much of the city a portrait phone shows around the
// player, the name labels staying whole inside the screen and apart, the player's mark and the
// bots' looks, a big tree in front of the player drawn see-through, and the off-screen arrows. Set GLOOPOLIS_UI_SNAPSHOTS to a folder for the PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasGroup.h"
#include "game/battle_ui/EnemyMarkerViewer.h"
#include "game/avatar/Size.h"
#include "game/battle/SlimeSorting.h"
#include "game/camera/CameraMath.h"
#include "game/camera/ClipFood.h"
#include "game/city/FoodStuff.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "engine/backend/text/FontLibrary.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/TextFitSupport.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using Zelvo::GameUI::Marker;

class BattleReadingTest : public GlShotTest<> {
protected:
    // Ends one battle's app so another can start at another screen size.
    void EndBattle() {
        BattleWindowTest::TearDown();
        entry = nullptr;
    }

    engine::Camera& Cam() {
        engine::Camera* c = engine::Camera::main();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Camera image pixels to screen pixels.
    Vector2 ToScreen(const Vector3& p) {
        engine::Camera& c = Cam();
        return Vector2(p.x * Engine().screen.width / static_cast<float>(c.pixelWidth()),
                       p.y * Engine().screen.height / static_cast<float>(c.pixelHeight()));
    }
    // The ground point seen at a fraction of the screen's width and height.
    Vector3 GroundAt(float fx, float fy) {
        engine::Camera& c = Cam();
        return CameraMath(&c).PointOnPlane(Vector3(fx * c.pixelWidth(), fy * c.pixelHeight(), 0));
    }
    // The ground width shown through the player's screen row.
    float WidthAtPlayer() {
        engine::Camera& c = Cam();
        const Vector3 p = c.WorldToScreenPoint(Player()->position());
        const CameraMath math(&c);
        return Vector3::Distance(math.PointOnPlane(Vector3(0, p.y, 0)),
                                 math.PointOnPlane(Vector3(static_cast<float>(c.pixelWidth()), p.y, 0)));
    }
    bool PlayerNearTheMiddleInItsColour(const RgbaImage& img) {
        float hue = 0, sat = 0;
        gltest::HueSat(ToRgb(Player()->color), hue, sat);
        auto slimeLike = [&](Rgb c) {
            float h, s;
            gltest::HueSat(c, h, s);
            const float dh = std::min(std::abs(h - hue), 360 - std::abs(h - hue));
            return dh < 16 && s > 0.35f && std::max({c.r, c.g, c.b}) > 50;
        };
        const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
        const Rect middle(w * 0.35f, h * 0.35f, w * 0.3f, h * 0.3f);
        return gltest::Fraction(img, middle, slimeLike) * middle.width * middle.height > 40.0f;
    }
    float CanvasScale() {
        return UI()->gameObject().GetComponentInChildren<engine::Canvas>()->scaleFactor();
    }
    // The screen rectangle a marker's name covers: its text box's middle line, the measured width.
    Rect NameRect(const Marker& m) {
        const Rect box = m.nick->rectTransform().GetScreenRect();
        const float half = Zelvo::GameUI::MeasuredTextWidth(*m.nick, CanvasScale()) * 0.5f * CanvasScale();
        return Rect(box.center().x - half, box.y, 2 * half, box.height);
    }
    static float Share(const RgbaImage& img, Rect r, Rgb colour, int tolerance) {
        return gltest::Fraction(img, r, [&](Rgb c) { return Distance(c, colour) < tolerance; });
    }
    static float LabelAlpha(const Marker& m) { return engine::CanvasGroup::GroupAlpha(m.nick->gameObject()); }
};

// ---- the view around the player

TEST_P(BattleReadingTest, PortraitScreensShowMostOfTheWidthALandscapeScreenShows) {
    StartBattle(1280, 720);
    Seconds(0.5);
    const float reference = WidthAtPlayer();
    const RgbaImage landscape = Shot("reading_view_1280x720");
    EXPECT_TRUE(PlayerNearTheMiddleInItsColour(landscape));
    EndBattle();
    ASSERT_GT(reference, 10.0f);

    const struct {
        int w, h;
    } portraits[] = {{720, 1280}, {1080, 2340}};
    for (const auto& s : portraits) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(size);
        StartBattle(s.w, s.h);
        Seconds(0.5);
        const float width = WidthAtPlayer();
        EXPECT_GE(width, 0.6f * reference) << "the world width at the player, against " << reference << " at 16:9";
        // The look stays: a moderate lens looking steeply down.
        engine::Camera& c = Cam();
        EXPECT_LE(c.fieldOfView, 50.0f + 1e-3f);
        EXPECT_GE(c.transform().rotation().eulerAngles().x, 55.0f);
        const RgbaImage img = Shot("reading_view_" + size);
        EXPECT_GT(DistinctColours(img), 150u) << "a busy city";
        EXPECT_TRUE(PlayerNearTheMiddleInItsColour(img)) << "the player still reads at the middle";
        EndBattle();
    }
}

// ---- labels and the player's mark

TEST_P(BattleReadingTest, NameLabelsStayWholeInsideTheScreenAndApartAndThePlayerIsMarked) {
    const int w = 720, h = 1280;
    StartBattle(w, h);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10));
    const auto& bots = entry->slimeKeeper->Enemys();
    ASSERT_GE(bots.size(), 5u);
    // Bots on the left and right edges of the inner rectangle (their labels would reach past the
    // screen), two on one spot and one beside the player (labels on top of each other).
    const Vector3 spots[] = {GroundAt(0.09f, 0.45f), GroundAt(0.91f, 0.62f), GroundAt(0.5f, 0.75f),
                             GroundAt(0.5f, 0.75f) + Vector3(0.2f, 0, 0), Player()->position() + Vector3(0.8f, 0, 0)};
    for (int frame = 0; frame < 3; ++frame) {
        for (size_t i = 0; i < 5; ++i) bots[i]->transform().SetPosition(spots[i]);
        Step();
    }
    const RgbaImage img = Shot("reading_labels");
    // The same frame without the labels: what the city itself shows in the label's colour beside
    // a name (water behind a blue name, say) is not the name's ink.
    engine::GameObject& viewer = UI()->EnemyMarkerViewer()->gameObject();
    viewer.SetActive(false);
    const RgbaImage bare = Shot("reading_labels_bare");
    viewer.SetActive(true);

    std::vector<Rect> shown;
    const Rect screen(0, 0, static_cast<float>(w), static_cast<float>(h));
    int inked = 0;
    for (Marker* m : UI()->EnemyMarkerViewer()->markers) {
        if (!m->gameObject().activeInHierarchy() || !m->nick->gameObject().activeInHierarchy()) continue;
        SCOPED_TRACE(m->nick->text);
        const Rect name = NameRect(*m);
        EXPECT_GE(name.xMin(), 0.0f);
        EXPECT_LE(name.xMax(), screen.xMax());
        EXPECT_GE(name.yMin(), 0.0f);
        EXPECT_LE(name.yMax(), screen.yMax());
        // The estimate holds the real strokes: none of the name's ink just beside it.
        const Rgb ink = ToRgb(m->nick->color);
        const Rect left(name.xMin() - 30, name.y, 28, name.height), right(name.xMax() + 2, name.y, 28, name.height);
        if (LabelAlpha(*m) < 0.99f) continue;  // faded: it gave way to another
        const int strokes = InkPixels(img, name, ink);
        EXPECT_GT(strokes, 20) << "the name is drawn";
        if (strokes > 20) ++inked;
        const int beside = InkPixels(img, left, ink) + InkPixels(img, right, ink) -
                           InkPixels(bare, left, ink) - InkPixels(bare, right, ink);
        EXPECT_LT(beside, strokes / 10 + 3) << "strokes outside the estimate";
        for (const Rect& other : shown) EXPECT_FALSE(name.Overlaps(other)) << "two readable labels on top of each other";
        shown.push_back(name);
    }
    EXPECT_GE(inked, 4) << "most bots' names are readable";

    // The player's mark: a white arrow over the player's slime, clear of every readable label.
    const engine::RectTransform* mark = UI()->EnemyMarkerViewer()->playerMark;
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->gameObject().activeInHierarchy());
    const Rect markRect = mark->GetScreenRect();
    const Vector2 player = ToScreen(Cam().WorldToScreenPoint(Player()->position()));
    EXPECT_NEAR(markRect.center().x, player.x, 4.0f);
    EXPECT_GT(markRect.yMin(), player.y) << "over the slime";
    // (The arrow bobs; its anti-aliased edges fall differently with the phase.)
    EXPECT_GT(Share(img, markRect, Rgb{255, 255, 255}, 24), 0.15f) << "the white arrow is drawn";
    for (const Rect& label : shown) EXPECT_FALSE(label.Overlaps(markRect)) << "a label covers the player's mark";
}

// From the moment the battle shows, through the countdown, the player sees who is where: the
// bots' names and the player's mark, in both modes with bots, as after "Go!".
TEST_P(BattleReadingTest, TheCountdownShowsTheBotsAndThePlayersMark) {
    const GameSettings::GameMode modes[] = {GameSettings::GameMode::Classic, GameSettings::GameMode::Deathmatch};
    for (GameSettings::GameMode mode : modes) {
        const std::string name = mode == GameSettings::GameMode::Classic ? "classic" : "deathmatch";
        SCOPED_TRACE(name);
        StartBattle(720, 1280, 11, mode);
        ASSERT_NE(UI()->prepareScreen, nullptr);
        for (int frame = 0; frame < 2; ++frame) {
            // The first frames, while the curtain lifts and before the first digit.
            EXPECT_TRUE(UI()->prepareScreen->gameObject().activeInHierarchy());
            EXPECT_TRUE(UI()->EnemyMarkerViewer()->gameObject().activeInHierarchy()) << "frame " << frame;
            Step();
        }
        Seconds(2.0);  // the curtain is up, "2" or "1" shows
        ASSERT_TRUE(UI()->prepareScreen->gameObject().activeInHierarchy()) << "still counting";
        ASSERT_FALSE(Round()->IsStarted());
        const RgbaImage img = Shot("countdown_markers_" + name);
        const Rect screen(0, 0, 720, 1280);
        int shown = 0;
        for (Marker* m : UI()->EnemyMarkerViewer()->markers) {
            if (!m->gameObject().activeInHierarchy() || !m->nick->gameObject().activeInHierarchy()) continue;
            SCOPED_TRACE(m->nick->text);
            const Rect r = NameRect(*m);
            EXPECT_TRUE(screen.Contains(r.min()) && screen.Contains(r.max())) << "inside the screen";
            if (InkPixels(img, r, ToRgb(m->nick->color)) > 20 || m->Outside()) ++shown;
        }
        EXPECT_GE(shown, 4) << "the bots are marked before \"Go!\"";
        const engine::RectTransform* mark = UI()->EnemyMarkerViewer()->playerMark;
        ASSERT_NE(mark, nullptr);
        ASSERT_TRUE(mark->gameObject().activeInHierarchy()) << "the player's mark before \"Go!\"";
        const Rect markRect = mark->GetScreenRect();
        const Vector2 player = ToScreen(Cam().WorldToScreenPoint(Player()->position()));
        EXPECT_NEAR(markRect.center().x, player.x, 4.0f);
        EXPECT_GT(markRect.yMin(), player.y) << "over the slime";
        EXPECT_GT(Share(img, markRect, Rgb{255, 255, 255}, 24), 0.15f) << "the white arrow is drawn";
        // After "Go!" the play screen carries on with them.
        ASSERT_TRUE(RunUntil([&] { return RoundTime() > 0.5f; }, 10));
        EXPECT_TRUE(mark->gameObject().activeInHierarchy());
        EXPECT_TRUE(UI()->EnemyMarkerViewer()->gameObject().activeInHierarchy());
        EndBattle();
    }
}

// Unusually wide names (every letter a capital W or M, twelve of them) at the screen's edges and
// side by side: each label, as the font lays it out, stays whole inside the screen and clear of
// the others; and on the leaderboard every row stays inside its box (smaller, or cut with "…"
// at a size that still reads), at each screen size.
TEST_P(BattleReadingTest, WideNamesStayWholeOnTheScreenAndOnTheBoard) {
    engine::backend::FontLibrary fonts;
    std::string error;
    ASSERT_TRUE(fonts.Open(error)) << error;
    const char* const names[] = {"WWWWWWWWWWWW", "MMMMMMMMMMMM", "WWMMWWMMWWMM", "SunnyMuffin", "MWMWMWMWMWMW"};
    const struct {
        int w, h;
    } sizes[] = {{720, 1280}, {1080, 2340}, {1280, 720}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
        SCOPED_TRACE(name);
        StartBattle(size.w, size.h);
        const auto& bots = entry->slimeKeeper->Enemys();
        ASSERT_GE(bots.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            bots[i]->Nickname = names[i];
            for (Marker* m : UI()->EnemyMarkerViewer()->markers)
                if (m->slime == bots[i]) m->nick->text = names[i];
        }
        Player()->Nickname = names[0];
        ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10));
        // Two at the left and right edges, two side by side above the player, one beside it.
        const Vector3 spots[] = {GroundAt(0.08f, 0.45f), GroundAt(0.92f, 0.6f), GroundAt(0.45f, 0.72f),
                                 GroundAt(0.55f, 0.72f), Player()->position() + Vector3(0.8f, 0, 0)};
        for (int frame = 0; frame < 3; ++frame) {
            for (size_t i = 0; i < 5; ++i) bots[i]->transform().SetPosition(spots[i]);
            entry->leaderboard->SendChangesEvent();
            Step();
        }
        const RgbaImage img = Shot("wide_names_" + name);
        const Rect screen(0, 0, static_cast<float>(size.w), static_cast<float>(size.h));
        std::vector<Rect> readable;
        for (Marker* m : UI()->EnemyMarkerViewer()->markers) {
            if (!m->gameObject().activeInHierarchy() || !m->nick->gameObject().activeInHierarchy()) continue;
            SCOPED_TRACE(m->nick->text);
            // The name as the font lays it out, around its box's middle line.
            const Rect box = m->nick->rectTransform().GetScreenRect();
            const float k = CanvasScale();
            engine::backend::TextLayoutParams p;
            p.pixelSize = static_cast<float>(m->nick->fontSize) * k;
            p.style = m->nick->fontStyle;
            p.wrap = false;
            std::vector<engine::backend::PlacedGlyph> glyphs;
            const float width = fonts.Layout(m->nick->Runs(), p, glyphs).width;
            const Rect drawn(box.center().x - width * 0.5f, box.y, width, box.height);
            EXPECT_GE(drawn.xMin(), 0.0f) << "cut at the left edge";
            EXPECT_LE(drawn.xMax(), screen.xMax()) << "cut at the right edge";
            if (LabelAlpha(*m) < 0.99f) continue;
            for (const Rect& other : readable) EXPECT_FALSE(drawn.Overlaps(other)) << "two readable names overlap";
            readable.push_back(drawn);
        }
        EXPECT_GE(readable.size(), 3u) << "most names stay readable";
        // No name's ink in the last pixels of the screen: nothing is cut off by the window's edge.
        for (Marker* m : UI()->EnemyMarkerViewer()->markers) {
            if (!m->gameObject().activeInHierarchy() || LabelAlpha(*m) < 0.99f) continue;
            const Rect box = m->nick->rectTransform().GetScreenRect();
            const Rgb ink = ToRgb(m->nick->color);
            EXPECT_LT(InkPixels(img, Rect(0, box.y, 3, box.height), ink) +
                          InkPixels(img, Rect(screen.xMax() - 3, box.y, 3, box.height), ink),
                      3)
                << m->nick->text << " reaches the window's edge";
        }

        // The leaderboard's rows.
        auto* board = UI()->ClassicPlayScreen();
        ASSERT_NE(board, nullptr);
        int rows = 0;
        for (engine::Text* row : board->boardNames) {
            if (!row || !row->gameObject().activeInHierarchy()) continue;
            SCOPED_TRACE(row->text);
            ++rows;
            EXPECT_LE(Spill(fonts, *row), 0.5f) << "the row spills out of its box";
            EXPECT_GE(row->fontSize, 24) << "small enough to fit, still readable";
            EXPECT_EQ(MissingGlyphs(fonts, row->text, row->fontStyle), "");
            EXPECT_TRUE(!row->text.empty() && row->text[0] >= '1' && row->text[0] <= '9') << "the place stays";
        }
        EXPECT_GE(rows, 3);
        EndBattle();
    }
}

TEST_P(BattleReadingTest, NoBotWearsThePlayersLook) {
    StartBattle(540, 960, 3);
    const engine::Color mine = Player()->color;
    for (Zelvo::Avatar::Slime* bot : entry->slimeKeeper->Enemys()) {
        SCOPED_TRACE(bot->Nickname);
        EXPECT_GT(Distance(ToRgb(bot->color), ToRgb(mine)), 60) << "a bot in the player's colour";
        EXPECT_NE(bot->gameObject().name.find("SlimeAI_"), std::string::npos);
    }
}

// ---- what stands between the camera and the player

TEST_P(BattleReadingTest, APlayerBehindABigTreeShowsThroughIt) {
    StartBattle(720, 1280);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10));
    // The biggest plant of the city, and the player just behind it as the camera looks.
    FoodStuff* tree = nullptr;
    for (FoodStuff* f : engine::FindObjectsOfType<FoodStuff>())
        if (f->type() == FoodType::Plant && (!tree || f->realVolume() > tree->realVolume())) tree = f;
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->realVolume(), 10 * Player()->RealVolume()) << "a tree much bigger than the slime";
    Vector3 behind = tree->transform().position() + Vector3(0, 0, 2.0f);
    behind.y = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Player()->transform().SetPosition(behind);
        Step();
    }
    const RgbaImage img = Shot("reading_behind_tree");
    for (engine::Renderer* r : tree->allRenderers())
        EXPECT_EQ(r->sharedMaterial(), Cam().GetComponent<ClipFood>()->alphaMaterial) << r->gameObject().name;
    // The slime's colour shows around its body's middle on the screen.
    const float radius = Player()->Size->Radius();
    const Vector2 middle = ToScreen(Cam().WorldToScreenPoint(Player()->position() + Vector3(0, radius, 0)));
    float hue = 0, sat = 0;
    gltest::HueSat(ToRgb(Player()->color), hue, sat);
    const Rect around(middle.x - 20, middle.y - 20, 40, 40);
    const float share = gltest::Fraction(img, around, [&](Rgb c) {
        float h, s2;
        gltest::HueSat(c, h, s2);
        return std::min(std::abs(h - hue), 360 - std::abs(h - hue)) < 20 && s2 > 0.2f;
    });
    EXPECT_GT(share, 0.25f) << "the slime is seen through the tree";
}

// ---- the off-screen arrows

TEST_P(BattleReadingTest, AnOffScreenArrowPointsPlainlyAtItsBot) {
    const int w = 540, h = 960;
    StartBattle(w, h);
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 1; }, 10));
    Zelvo::Avatar::Slime* bot = entry->slimeKeeper->Enemys()[0];
    // Far to the right of the screen, level with the player.
    const Vector3 far = GroundAt(2.5f, 0.5f);
    for (int frame = 0; frame < 3; ++frame) {
        bot->transform().SetPosition(far);
        Step();
    }
    Marker* m = nullptr;
    for (Marker* x : UI()->EnemyMarkerViewer()->markers)
        if (x->slime == bot) m = x;
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->outsideMarker->gameObject().activeInHierarchy());
    const RgbaImage img = Shot("reading_arrow");
    const Rect box = m->outsideMarker->rectTransform().GetScreenRect();
    const Rgb ink = ToRgb(m->outsideMarker->color);
    // The arrow's cross-section (its height, column by column): longer than it is wide, and
    // widest toward its tip, the bot's side (a head with a shaft behind it).
    std::vector<int> height;
    for (int x = static_cast<int>(box.xMin()); x < static_cast<int>(box.xMax()); ++x) {
        int n = 0;
        for (int y = static_cast<int>(box.yMin()); y < static_cast<int>(box.yMax()); ++y)
            if (x >= 0 && y >= 0 && x < w && y < h && Distance(PixelAt(img, x, y), ink) < 40) ++n;
        height.push_back(n);
    }
    int first = -1, last = -1, widest = 0, at = 0;
    for (int i = 0; i < static_cast<int>(height.size()); ++i)
        if (height[static_cast<size_t>(i)] > 1) {
            if (first < 0) first = i;
            last = i;
            if (height[static_cast<size_t>(i)] > widest) widest = height[static_cast<size_t>(i)], at = i;
        }
    ASSERT_GE(first, 0) << "no arrow drawn";
    const int length = last - first + 1;
    EXPECT_GT(length, widest) << "an arrow is longer along its direction than across";
    EXPECT_GT(at, first + length / 2) << "its widest part, the head, is on the bot's side";
}

INSTANTIATE_TEST_SUITE_P(Contexts, BattleReadingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
