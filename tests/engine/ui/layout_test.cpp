// Rectangles from anchors, pivots and sizes, in portrait and landscape.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Rect;
using engine::Vector2;
using uitest::RectLayout;

class LayoutTest : public uitest::UiTest {};

// Compares within a thousandth of a pixel, as scaled edges are rarely exact in float.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    constexpr float kTol = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.width, expected.width, kTol) << what;
    EXPECT_NEAR(actual.height, expected.height, kTol) << what;
}

TEST_F(LayoutTest, ScreenRectsInPortraitAndLandscape) {
    struct Case {
        const char* what;
        RectLayout layout;
        Rect portrait;   // 1080x1920: scale 1
        Rect landscape;  // 1920x1080: scale 0.5625, canvas 3413.33 x 1920 reference pixels
    };
    // The smaller of 1920/1080 and 1080/1920, the ratios of the landscape screen to the 1080 x
    // 1920 reference.
    constexpr float s = 0.5625f;
    // Expected rectangles start at their lower-left corner, with y upwards. For the top-left case
    // the anchor is (0, 1920) and the offset (20, -30) puts the top edge at 1890; less the height
    // of 100, y is 1790. In landscape, the bottom edge lies 130 reference pixels below the top:
    // 1080 - 130 * 0.5625 = 1006.875.
    const Case cases[] = {
        {"stretched over the canvas", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0, 1080, 1920}, {0, 0, 1920, 1080}},
        {"top-left corner, pivot at its top-left",
         {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}},
         {20, 1790, 200, 100},
         {20 * s, 1080 - 130 * s, 200 * s, 100 * s}},
        {"bottom-right corner",
         {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {300, 120}},
         {770, 10, 300, 120},
         {1920 - 310 * s, 10 * s, 300 * s, 120 * s}},
        {"centre, pivot bottom-left",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}},
         {540, 960, 100, 50},
         {960, 540, 100 * s, 50 * s}},
        {"top bar stretched across with 20 px margins",
         {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 200}},
         {20, 1720, 1040, 200},
         {20 * s, 1080 - 200 * s, 1920 - 40 * s, 200 * s}},
        {"centre pivot with an offset",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {300, 300}},
         {490, 610, 300, 300},
         {960 + (100 - 150) * s, 540 + (-200 - 150) * s, 300 * s, 300 * s}},
    };
    engine::Canvas* canvas = MakeCanvas();
    std::vector<engine::RectTransform*> rects;
    // Built once and kept in the order of cases, so the same objects go through every change of
    // resolution and index i fits both lists.
    for (const Case& c : cases) rects.push_back(uitest::MakeRect(c.what, canvas->transform(), c.layout));

    engine::Screen::SetResolution(1080, 1920);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    for (size_t i = 0; i < rects.size(); ++i) ExpectRect(rects[i]->GetScreenRect(), cases[i].portrait, cases[i].what);

    engine::Screen::SetResolution(1920, 1080);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), s);
    for (size_t i = 0; i < rects.size(); ++i) ExpectRect(rects[i]->GetScreenRect(), cases[i].landscape, cases[i].what);

    // Back again: nothing drifted, and anchored positions never changed.
    engine::Screen::SetResolution(1080, 1920);
    for (size_t i = 0; i < rects.size(); ++i) {
        ExpectRect(rects[i]->GetScreenRect(), cases[i].portrait, cases[i].what);
        EXPECT_EQ(rects[i]->anchoredPosition(), cases[i].layout.anchoredPosition) << cases[i].what;
    }
}

TEST_F(LayoutTest, NestedRectanglesFollowTheirParent) {
    engine::Canvas* canvas = MakeCanvas();
    // Across, the anchors span the canvas and the size is added to that span: 1080 - 40 = 1040
    // wide, from x = 20. The top edge stays at 1920, so the bar starts at y = 1720.
    engine::RectTransform* bar = uitest::MakeRect("Bar", canvas->transform(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 200}});
    // 20 less than the bar each way and centred in it, which leaves 10 on every side: 1040 - 20 =
    // 1020 by 200 - 20 = 180, at (30, 1730).
    engine::RectTransform* inset = uitest::MakeRect("Inset", bar->transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    // Both anchors sit on the parent's left edge, so the width is the size alone, while the height
    // follows the parent. The pivot on the left makes it grow to the right.
    engine::RectTransform* fill = uitest::MakeRect("Fill", inset->transform(), {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}});
    ExpectRect(inset->GetScreenRect(), {30, 1730, 1020, 180}, "inset");

    // A progress fill: width set along the parent, keeping its anchors and height.
    fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 510);
    // 510 is half of the inset's 1020; the left edge and the height stay as they were.
    ExpectRect(fill->GetScreenRect(), {30, 1730, 510, 180}, "half fill");
    EXPECT_FLOAT_EQ(fill->rect().width, 510);

    // Growing the parent moves and stretches the children at once.
    bar->SetSizeDelta({-40, 400});
    // The bar hangs from its top edge, so it grows downwards to y = 1520. The inset keeps its
    // margin of 10: it starts at 1530 and is 400 - 20 = 380 high.
    ExpectRect(inset->GetScreenRect(), {30, 1530, 1020, 380}, "taller bar");
}

TEST_F(LayoutTest, TransformPositionIsThePivotInScreenPixels) {
    engine::Screen::SetResolution(1920, 1080);
    engine::Canvas* canvas = MakeCanvas();
    // With both anchors in the canvas's lower-left corner, the anchored position is just the
    // screen pixel divided by the scale.
    engine::RectTransform* r = uitest::MakeRect("Knob", canvas->transform(), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 100}});

    // Moving the transform to a pixel (the joystick follows the finger) is read back as an
    // anchored position in reference pixels.
    r->transform().SetPosition({960, 540, 0});
    // About 1706.67 and 960 reference pixels.
    EXPECT_NEAR(r->anchoredPosition().x, 960 / 0.5625f, 1e-2f);
    EXPECT_NEAR(r->anchoredPosition().y, 540 / 0.5625f, 1e-2f);
    // 100 reference pixels are 56.25 on screen, and the centred pivot puts the corner half of
    // that, 28.125, below and left of the point.
    ExpectRect(r->GetScreenRect(), {960 - 50 * 0.5625f, 540 - 50 * 0.5625f, 56.25f, 56.25f}, "knob");

    // Setting the anchored position moves the transform.
    r->SetAnchoredPosition({100, 200});
    // 100 and 200 reference pixels times 0.5625.
    EXPECT_NEAR(r->transform().position().x, 56.25f, 1e-3f);
    EXPECT_NEAR(r->transform().position().y, 112.5f, 1e-3f);

    // A re-parented element keeps its place on screen.
    engine::RectTransform* holder = uitest::MakeRect("Holder", canvas->transform(), {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {500, 500}});
    // Read before the parent changes, as the position to be kept.
    const engine::Vector3 before = r->transform().position();
    // The new parent has another size and corner, so the anchored position has to be worked out
    // anew for the pivot to stay on its pixel.
    r->transform().SetParent(&holder->transform());
    EXPECT_LT((r->transform().position() - before).magnitude(), 1e-3f);
    ExpectRect(r->GetScreenRect(), {56.25f - 28.125f, 112.5f - 28.125f, 56.25f, 56.25f}, "re-parented");
}

TEST_F(LayoutTest, ScaleFactorModes) {
    struct Case {
        engine::Canvas::ScreenMatchMode mode;
        float match;
        int w, h;
        float expected;
    };
    using M = engine::Canvas::ScreenMatchMode;
    // Expand takes the smaller of the two ratios to 1080 x 1920 and Shrink the larger; for 720 x
    // 1280 both are 2/3. Matching uses the width at 0 and the height at 1.
    const Case cases[] = {
        {M::Expand, 0, 1080, 1920, 1.0f},       {M::Expand, 0, 720, 1280, 2.0f / 3.0f},
        {M::Expand, 0, 1920, 1080, 0.5625f},    {M::Shrink, 0, 1920, 1080, 1920.0f / 1080.0f},
        {M::MatchWidthOrHeight, 0, 1920, 1080, 1920.0f / 1080.0f},
        {M::MatchWidthOrHeight, 1, 1920, 1080, 0.5625f},
        {M::MatchWidthOrHeight, 0.5f, 1920, 1080, 1.0f},  // geometric mean of 16/9 and 9/16
        {M::Expand, 0, 0, 0, 1.0f},             // a minimised window does not divide by zero
    };
    engine::Canvas* canvas = MakeCanvas();
    // One canvas serves all cases, so a change of mode or match must show in the next scale read,
    // not only on a new canvas.
    for (const Case& c : cases) {
        canvas->screenMatchMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        engine::Screen::SetResolution(c.w, c.h);
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST_F(LayoutTest, ButtonsAnchoredToEdgesStayReachableInBothOrientations) {
    engine::Canvas* canvas = MakeCanvas();
    int clicks = 0;
    engine::Button* options =
        MakeButton("Options", canvas->transform(), {{1, 1}, {1, 1}, {1, 1}, {-20, -20}, {160, 160}}, &clicks);
    // The canvas and the button are not rebuilt between sizes; the tap has to find the button
    // where the new resolution puts it.
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{720, 1280}}) {
        engine::Screen::SetResolution(w, h);
        engine::Tap(engine, *options);
        const Rect r = options->GetScreenRect();
        // The margin scales with the canvas: 1920 - 20 * 0.5625 = 1908.75 in landscape, and 720 -
        // 20 * 2/3, about 706.67, on the small screen.
        EXPECT_NEAR(r.xMax(), w - 20 * canvas->scaleFactor(), 1e-3f) << w << "x" << h;
        EXPECT_NEAR(r.yMax(), h - 20 * canvas->scaleFactor(), 1e-3f) << w << "x" << h;
        EXPECT_NEAR(r.width, r.height, 1e-3f) << "never stretched";
    }
    // One click for each of the three resolutions; a missed or doubled tap would show here.
    EXPECT_EQ(clicks, 3);
}

}  // namespace
