// The interface renderer on real GL: Cyrillic glyphs, rich-text runs, shapes, fills, group
// alpha and scaling from the reference resolution.
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "tests/engine/backend/GlTestSupport.h"

namespace {

using namespace gltest;
using engine::Rect;
using engine::Vector2;

// Without a camera the frame is cleared to the sky colour.
const Rgb kBackground = Hex("#a8d1f0");

// Fixture that gives each test one canvas in a 540 x 960 window, exactly half the 1080 x 1920
// reference. A length given to the helpers therefore covers half as many pixels: a 400-unit square
// is drawn 200 pixels wide. The helpers build elements in reference units, and Screen turns them
// back into the pixels to sample.
class GlUiTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that call, so it has to be
        // checked again here before the engine is used.
        if (IsSkipped() || HasFatalFailure()) return;
        engine.screen.width = 540;
        engine.screen.height = 960;
        auto* o = engine::GameObject::Create("Canvas");
        canvas = o->AddComponent<engine::Canvas>();
    }
    // A rectangle pinned at the canvas's bottom-left corner, in reference pixels (1080 x 1920).
    engine::RectTransform* Place(const std::string& name, Rect r, engine::Transform* parent = nullptr) {
        auto* o = engine::GameObject::Create(name, parent ? parent : &canvas->transform());
        auto* rt = o->AddComponent<engine::RectTransform>();
        // With both anchors and the pivot at (0, 0), the anchored position is the offset of the
        // bottom-left corner and the size delta is the whole size. Rect(40, 900, 1000, 60) thus
        // lands at x 20 to 520, y 450 to 480 in the 540 x 960 window.
        rt->SetAnchorMin(Vector2(0, 0));
        rt->SetAnchorMax(Vector2(0, 0));
        rt->SetPivot(Vector2(0, 0));
        rt->SetAnchoredPosition(Vector2(r.x, r.y));
        rt->SetSizeDelta(Vector2(r.width, r.height));
        return rt;
    }
    engine::Image* MakeImage(const std::string& name, Rect r, const char* color,
                             engine::SpriteShape shape = engine::SpriteShape::Rect) {
        auto* image = Place(name, r)->gameObject().AddComponent<engine::Image>();
        // The parsed colour is dereferenced at once, so the argument must be a valid hex colour.
        image->color = *engine::Color::FromHex(color);
        image->sprite.shape = shape;
        return image;
    }
    engine::Text* MakeText(const std::string& name, Rect r, const std::string& text, int size) {
        auto* t = Place(name, r)->gameObject().AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = size;
        t->alignment = engine::TextAnchor::MiddleLeft;
        t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        t->color = engine::Color::black();
        return t;
    }
    // The rectangle is in screen pixels with y growing upwards, as PixelAt counts them, so yMax is
    // the top edge and its corners can be used directly as sample positions.
    static Rect Screen(const engine::Graphic* g) { return g->rectTransform().GetScreenRect(); }

    engine::Canvas* canvas = nullptr;
};

// The margin of 60 keeps faint antialiased edge pixels, which are still close to the sky colour,
// from counting as ink.
bool Inked(Rgb c) { return Distance(c, kBackground) > 60; }

TEST_F(GlUiTest, CyrillicDrawsRealGlyphsNotMissingGlyphBoxes) {
    auto& fonts = frame->Interface().Fonts();
    for (char32_t c : std::u32string(U"ПриветМИРёЁ")) EXPECT_TRUE(fonts.HasGlyph(c)) << static_cast<uint32_t>(c);
    ASSERT_FALSE(fonts.HasGlyph(U'\u4E00')) << "the comparison needs a character the font lacks";

    // The same six characters' worth of space: Cyrillic, and six characters the font lacks
    // (each drawn as the missing-glyph box).
    auto* russian = MakeText("Russian", Rect(40, 1400, 1000, 160), "Привет", 110);
    auto* boxes = MakeText("Boxes", Rect(40, 1000, 1000, 160), "\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00", 110);
    const RgbaImage img = Render(1);
    const Rect a = Screen(russian), b = Screen(boxes);
    // The loops below use the size of the first rectangle for both labels, so the two must match.
    ASSERT_EQ(a.width, b.width);
    int both = 0, either = 0, inkA = 0;
    for (int y = 0; y < static_cast<int>(a.height); ++y)
        for (int x = 0; x < static_cast<int>(a.width); ++x) {
            // Both labels are sampled at the same offset from their own corner. They lie 400 units
            // apart, a whole 200 pixels, so the shift adds no half-pixel difference to the
            // comparison.
            const bool pa = Inked(PixelAt(img, static_cast<int>(a.x) + x, static_cast<int>(a.y) + y));
            const bool pb = Inked(PixelAt(img, static_cast<int>(b.x) + x, static_cast<int>(b.y) + y));
            inkA += pa;
            both += pa && pb;
            either += pa || pb;
        }
    EXPECT_GT(inkA, 400) << "the Russian word is drawn";
    ASSERT_GT(either, 0);
    // The ratio is shared ink over combined ink: 1 for identical pictures, 0 for pictures that
    // never overlap. Two rows of boxes would come close to 1, while different letter shapes stay
    // well below.
    EXPECT_LT(static_cast<double>(both) / either, 0.6) << "Cyrillic glyphs must not look like missing-glyph boxes";
}

TEST_F(GlUiTest, RichTextRunsKeepTheirColours) {
    auto* t = MakeText("Rich", Rect(40, 900, 1000, 140), "<color=#ff0000>RRRRRR</color><color=#0000ff>BBBBBB</color>", 90);
    const RgbaImage img = Render(1);
    const Rect r = Screen(t);
    // The inked extent of the label: its first quarter is the red run, its last the blue one.
    int minX = img.width, maxX = -1;
    // The extent is measured because the label's text need not fill its rectangle. The starting
    // values lie outside the image on the wrong sides, so a label without ink leaves maxX at -1
    // and fails the assertion after the loop.
    for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x)
            if (Inked(PixelAt(img, x, y))) minX = std::min(minX, x), maxX = std::max(maxX, x);
    ASSERT_GT(maxX, minX);
    // Ink from x 20 to 420 would give quarters of 100 pixels: 20 to 120 on the left and 320 to 420
    // on the right. The middle half, where the runs meet, is not sampled.
    const float quarter = static_cast<float>(maxX - minX) / 4;
    const Rect left(static_cast<float>(minX), r.y, quarter, r.height);
    const Rect right(static_cast<float>(maxX) - quarter, r.y, quarter, r.height);
    // The sky is (168, 209, 240), so its green rules it out as red and its red rules it out as
    // blue.
    auto red = [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 90; };
    auto blue = [](Rgb c) { return c.b > 180 && c.r < 90 && c.g < 120; };
    // Glyph strokes cover only part of the box, so a small share of the run's own colour is
    // enough, but not one pixel of the other run's colour may appear.
    EXPECT_GT(Fraction(img, left, red), 0.05f);
    EXPECT_EQ(Fraction(img, left, blue), 0.0f);
    EXPECT_GT(Fraction(img, right, blue), 0.05f);
    EXPECT_EQ(Fraction(img, right, red), 0.0f);

    // Run colours are multiplied by the tint (a pressed button's colour, a group's alpha).
    t->tint = engine::Color(1, 1, 1, 0);
    EXPECT_EQ(Fraction(Render(1), r, Inked), 0.0f);
}

TEST_F(GlUiTest, ShapesFillTheirRectangle) {
    struct Case {
        engine::SpriteShape shape;
        bool cornerInked;  // the rectangle's top-left corner pixel
        bool centreInked;
    };
    // The corner separates the full rectangle from the shapes that leave it open, and the centre
    // separates the ring from the filled shapes.
    const Case cases[] = {
        {engine::SpriteShape::Rect, true, true},     {engine::SpriteShape::RoundedRect, false, true},
        {engine::SpriteShape::Circle, false, true},  {engine::SpriteShape::Ring, false, false},
        {engine::SpriteShape::Triangle, false, true},
    };
    for (const Case& c : cases) {
        auto* image = MakeImage("Shape", Rect(340, 760, 400, 400), "#d02020", c.shape);
        // The radius is large enough to clear the corner sample, and the ring is far thinner than
        // half of its 400-unit width, so its centre stays open.
        image->sprite.cornerRadius = 80;
        image->sprite.thickness = 30;
        const RgbaImage img = Render(1);
        const Rect r = Screen(image);
        auto red = [](Rgb p) { return p.r > 150 && p.g < 90; };
        // The rectangle covers x 170 to 370 and y 380 to 580, so this samples (172, 577), the
        // third column and the third row from the top. Staying a little inside avoids the blended
        // edge.
        EXPECT_EQ(red(PixelAt(img, static_cast<int>(r.x) + 2, static_cast<int>(r.yMax()) - 3)), c.cornerInked)
            << engine::EnumNames<engine::SpriteShape>::Get()->at(static_cast<size_t>(c.shape)).first;
        EXPECT_EQ(red(PixelAt(img, static_cast<int>(r.center().x), static_cast<int>(r.center().y))), c.centreInked)
            << engine::EnumNames<engine::SpriteShape>::Get()->at(static_cast<size_t>(c.shape)).first;
        // The shape has to be gone before the next render. The full rectangle comes first and
        // would otherwise show behind the open corners of the later shapes.
        engine::DestroyImmediate(&image->gameObject());
    }
}

TEST_F(GlUiTest, FilledImagesShowTheirFillAmount) {
    auto* bar = MakeImage("Bar", Rect(40, 900, 1000, 60), "#3ccf6e");
    bar->type = engine::Image::Type::Filled;
    // The bar's colour is (60, 207, 110), which passes. The sky fails on its red of 168.
    auto green = [](Rgb c) { return c.g > 150 && c.r < 120 && c.b < 160; };
    for (float amount : {0.25f, 0.6f, 1.0f}) {
        bar->SetFillAmount(amount);
        bar->fillOrigin = 0;
        const Rect r = Screen(bar);
        // A strip four pixels high through the middle turns the filled share of the width into a
        // share of pixels. The bar is 500 pixels wide, so 0.25 means 125 of them and the 0.02
        // tolerance allows 10.
        const Rect row(r.x, r.center().y - 2, r.width, 4);
        EXPECT_NEAR(Fraction(Render(1), row, green), amount, 0.02) << "from the left, " << amount;
        bar->fillOrigin = 1;
        const RgbaImage img = Render(1);
        EXPECT_NEAR(Fraction(img, row, green), amount, 0.02) << "from the right, " << amount;
        // The share is the same from either end, so only a pixel near the right edge shows that
        // the fill really starts there.
        EXPECT_TRUE(green(PixelAt(img, static_cast<int>(r.xMax()) - 2, static_cast<int>(r.center().y))));
    }
    bar->SetFillAmount(0);
    EXPECT_EQ(Fraction(Render(1), Screen(bar), green), 0.0f);

    // Radial, from the top, clockwise: three quarters leave the top-left quarter empty.
    auto* dial = MakeImage("Dial", Rect(340, 1300, 400, 400), "#ffffff", engine::SpriteShape::Circle);
    dial->type = engine::Image::Type::Filled;
    dial->fillMethod = engine::Image::FillMethod::Radial360;
    dial->fillOrigin = 2;
    dial->fillClockwise = true;
    dial->SetFillAmount(0.75f);
    const RgbaImage img = Render(1);
    const Rect d = Screen(dial);
    // The dial is 200 pixels wide, so q is 50. Each 20-pixel box sits 50 pixels sideways and 50 up
    // or down from the centre, and its farthest corner is about 85 pixels out, inside the radius
    // of 100.
    const float q = d.width / 4;
    auto isWhite = [](Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; };
    EXPECT_EQ(Fraction(img, Rect(d.center().x - q - 10, d.center().y + q - 10, 20, 20), isWhite), 0.0f) << "top left";
    EXPECT_GT(Fraction(img, Rect(d.center().x + q - 10, d.center().y + q - 10, 20, 20), isWhite), 0.95f) << "top right";
    EXPECT_GT(Fraction(img, Rect(d.center().x + q - 10, d.center().y - q - 10, 20, 20), isWhite), 0.95f) << "bottom right";
    EXPECT_GT(Fraction(img, Rect(d.center().x - q - 10, d.center().y - q - 10, 20, 20), isWhite), 0.95f) << "bottom left";
}

TEST_F(GlUiTest, GroupAlphaBlendsTheSubtree) {
    auto* panel = Place("Panel", Rect(340, 760, 400, 400));
    auto* group = panel->gameObject().AddComponent<engine::CanvasGroup>();
    auto* child = engine::GameObject::Create("Red", &panel->transform());
    auto* rt = child->AddComponent<engine::RectTransform>();
    // Anchors at opposite corners and a zero size delta stretch the child over its whole panel.
    rt->SetAnchorMin(Vector2(0, 0));
    rt->SetAnchorMax(Vector2(1, 1));
    rt->SetSizeDelta(Vector2(0, 0));
    auto* image = child->AddComponent<engine::Image>();
    image->color = engine::Color(1, 0, 0, 1);
    // The image itself is opaque and the group sits on its parent, so any sky showing through
    // comes from the group's alpha.
    group->SetAlpha(0.5f);
    const RgbaImage img = Render(1);
    const engine::Vector2 c = Screen(image).center();
    const Rgb p = PixelAt(img, static_cast<int>(c.x), static_cast<int>(c.y));
    // Half red over the sky (168, 209, 240) gives about (211, 104, 120).
    const Rgb expected{(255 + kBackground.r) / 2, kBackground.g / 2, kBackground.b / 2};
    EXPECT_LE(Distance(p, expected), 4) << p.r << "," << p.g << "," << p.b;
}

TEST_F(GlUiTest, LayoutScalesFromTheReferenceToAnyWindow) {
    auto* button = MakeImage("Button", Rect(240, 120, 600, 160), "#3ccf6e", engine::SpriteShape::RoundedRect);
    button->sprite.cornerRadius = 40;
    auto green = [](Rgb c) { return c.g > 150 && c.r < 120 && c.b < 160; };
    auto measure = [&](int w, int h) {
        // The window size must change before Render so that the layout of that frame uses it.
        engine.screen.width = w;
        engine.screen.height = h;
        const RgbaImage img = Render(1);
        int minX = w, maxX = -1, minY = h, maxY = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (green(PixelAt(img, x, y))) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        // Both ends are inclusive, hence the + 1: pixels 120 to 419 are 300 wide. The rounded
        // corners do not shrink this box, because the straight sides still reach all four edges.
        return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
                    static_cast<float>(maxY - minY + 1));
    };
    const Rect half = measure(540, 960);
    EXPECT_NEAR(half.width, 300, 2);
    EXPECT_NEAR(half.height, 80, 2);
    const Rect full = measure(1080, 1920);
    EXPECT_NEAR(full.width, 600, 2);
    EXPECT_NEAR(full.height, 160, 2);
    // A landscape window keeps the proportions (the canvas grows along the long side).
    const Rect wide = measure(1280, 720);
    EXPECT_NEAR(wide.width / wide.height, 600.0 / 160.0, 0.1);
    // The scale here is 720 / 1920 = 0.375, giving a button of 225 x 60. Scaling by width instead,
    // 1280 / 1080, would make it about 190 high.
    EXPECT_NEAR(wide.height, 160 * 720.0 / 1920.0, 2);
}

}  // namespace
