// Text layout with FreeType and the DejaVu fonts (no GL needed).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backend/text/FontLibrary.h"

namespace {

using engine::TextAnchor;
using engine::backend::FontLibrary;
using engine::backend::PlacedGlyph;
using engine::backend::TextLayoutParams;

// Each test gets a freshly opened library, and `glyphs` receives the quads of the latest Layout
// call, replacing those of the call before. The edge helpers below reduce that list to its
// bounding box.
class FontLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fonts.Open(error)) << error;
    }
    // Sizes are in pixels, with text at 32; fields not set here keep their defaults, under which
    // long lines wrap.
    TextLayoutParams Box(float w, float h, TextAnchor a = TextAnchor::UpperLeft) {
        TextLayoutParams p;
        p.pixelSize = 32;
        p.boxWidth = w;
        p.boxHeight = h;
        p.alignment = a;
        return p;
    }
    // An empty list returns the starting value of 1e9, which fails the nearness checks. MaxX and
    // MaxY start at -1e9, so an upper limit alone would pass on an empty list; the glyph count
    // guards against that where it matters.
    static float MinX(const std::vector<PlacedGlyph>& g) {
        float v = 1e9f;
        for (auto& q : g) v = std::min(v, q.x0);
        return v;
    }
    static float MaxX(const std::vector<PlacedGlyph>& g) {
        float v = -1e9f;
        for (auto& q : g) v = std::max(v, q.x1);
        return v;
    }
    static float MinY(const std::vector<PlacedGlyph>& g) {
        float v = 1e9f;
        for (auto& q : g) v = std::min(v, q.y0);
        return v;
    }
    static float MaxY(const std::vector<PlacedGlyph>& g) {
        float v = -1e9f;
        for (auto& q : g) v = std::max(v, q.y1);
        return v;
    }
    FontLibrary fonts;
    std::vector<PlacedGlyph> glyphs;
};

TEST(FontLibraryOpen, AMissingFontIsAClearError) {
    FontLibrary fonts;
    std::string error;
    // The directory is joined with the font's file name, and the message must name both that path
    // and the package that supplies the font.
    EXPECT_FALSE(fonts.Open(error, "/nonexistent/fonts"));
    EXPECT_NE(error.find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
}

TEST_F(FontLayoutTest, WrapsAtSpacesWithinTheBox) {
    auto one = fonts.Layout("one two three", Box(1000, 100), glyphs);
    EXPECT_EQ(one.lines, 1);
    const float full = one.width;
    // The box is sized from the measured single line, so the test does not depend on exact font
    // metrics.
    auto wrapped = fonts.Layout("one two three", Box(full * 0.7f, 300), glyphs);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_LE(wrapped.width, full * 0.7f);
    // The extra pixel allows for a glyph's quad reaching slightly past the measured advance.
    EXPECT_LE(MaxX(glyphs), full * 0.7f + 1);
    // 3 + 3 + 5 letters; the two spaces only move the pen.
    EXPECT_EQ(glyphs.size(), 11u) << "every letter drawn, spaces are not quads";
    // A word wider than the box is broken between letters rather than overflowing.
    auto broken = fonts.Layout("abcdefghijkl", Box(full * 0.3f, 500), glyphs);
    EXPECT_GT(broken.lines, 1);
    EXPECT_LE(MaxX(glyphs), full * 0.3f + 1);
    // Overflow mode keeps one line.
    TextLayoutParams p = Box(full * 0.3f, 500);
    p.wrap = false;
    EXPECT_EQ(fonts.Layout("one two three", p, glyphs).lines, 1);
    // The trailing newline opens a third, empty line, which is counted.
    EXPECT_EQ(fonts.Layout("line one\nline two\n", Box(1000, 300), glyphs).lines, 3);
}

TEST_F(FontLayoutTest, AlignsInTheBox) {
    const float w = 600, h = 200;
    fonts.Layout("Hi", Box(w, h, TextAnchor::UpperLeft), glyphs);
    EXPECT_NEAR(MinX(glyphs), 0, 4);
    // Y grows upward from the bottom of the box. The baseline lies one ascender below the top, and
    // the capital H rises about 23 pixels above it.
    EXPECT_NEAR(MaxY(glyphs), h - fonts.Ascender(32) + 23, 8) << "the first line hangs from the top";
    fonts.Layout("Hi", Box(w, h, TextAnchor::LowerRight), glyphs);
    EXPECT_NEAR(MaxX(glyphs), w, 4);
    // The letters stop a little above 0 because the line keeps room for descenders below its
    // baseline.
    EXPECT_LT(MinY(glyphs), 12);
    fonts.Layout("Hi", Box(w, h, TextAnchor::MiddleCenter), glyphs);
    EXPECT_NEAR((MinX(glyphs) + MaxX(glyphs)) / 2, w / 2, 3);
    EXPECT_NEAR((MinY(glyphs) + MaxY(glyphs)) / 2, h / 2, 6);
}

TEST_F(FontLayoutTest, TruncateDropsLinesThatDoNotFit) {
    // Room for one whole line and a fifth of the next, so exactly one of the three fits.
    TextLayoutParams p = Box(1000, fonts.LineHeight(32) * 1.2f);
    p.truncate = true;
    EXPECT_EQ(fonts.Layout("a\nb\nc", p, glyphs).lines, 1);
    EXPECT_EQ(glyphs.size(), 1u);
    p.truncate = false;
    EXPECT_EQ(fonts.Layout("a\nb\nc", p, glyphs).lines, 3);
}

TEST_F(FontLayoutTest, GlyphsKeepTheirRun) {
    const std::string text = "abcXYZ";
    // The runs hold views into `text`, which must therefore outlive the layout call.
    std::vector<engine::TextRun> runs{{std::string_view(text).substr(0, 3), engine::Color::red()},
                                      {std::string_view(text).substr(3), engine::Color::blue()}};
    fonts.Layout(runs, Box(1000, 100), glyphs);
    ASSERT_EQ(glyphs.size(), 6u);
    // `run` is the index into the list of runs: a, b and c carry 0, and X, Y and Z carry 1.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(glyphs[i].run, i < 3 ? 0u : 1u);
    // Two-byte UTF-8 letters are single glyphs.
    fonts.Layout("Привет", Box(1000, 100), glyphs);
    EXPECT_EQ(glyphs.size(), 6u);
}

TEST_F(FontLayoutTest, AFullAtlasIsWipedAndTheLayoutRedone) {
    FontLibrary small;
    std::string error;
    ASSERT_TRUE(small.Open(error, engine::backend::kDefaultFontDir, 128));
    const uint32_t before = small.atlas().generation;
    // Ten sizes from 20 to 56, each needing its own images of the six different letters in
    // "Gloopolis".
    for (int size = 20; size < 60; size += 4) {
        TextLayoutParams p = Box(2000, 200);
        p.pixelSize = static_cast<float>(size);
        small.Layout("Gloopolis", p, glyphs);
    }
    EXPECT_GT(small.atlas().generation, before) << "a 128 px atlas cannot hold all these sizes";
    // Whatever came last is complete and points into the current atlas.
    TextLayoutParams p = Box(2000, 200);
    p.pixelSize = 40;
    small.Layout("Gloopolis", p, glyphs);
    // All nine letters must be there, including any placed before a wipe in the middle of the
    // layout.
    EXPECT_EQ(glyphs.size(), 9u);
    for (const PlacedGlyph& g : glyphs) {
        EXPECT_GE(g.u0, 0.0f);
        EXPECT_LE(g.u1, 1.0f);
        EXPECT_GE(g.v0, 0.0f);
        EXPECT_LE(g.v1, 1.0f);
    }
}

// Checks only the first code point of each string. Of the malformed cases, C0 AF is an overlong
// form, ED A0 80 encodes a surrogate, D0 lacks its second byte and FF can never start a character.
TEST(Utf8, MalformedBytesDecodeAsReplacement) {
    struct Case {
        std::string bytes;
        char32_t first;
    };
    const Case cases[] = {{"A", U'A'}, {"\xD0\x9F", U'П'}, {"\xE2\x82\xAC", U'€'}, {"\xF0\x9F\x98\x80", U'\U0001F600'},
                          {"\xC0\xAF", 0xFFFD}, {"\xED\xA0\x80", 0xFFFD}, {"\xD0", 0xFFFD}, {"\xFF", 0xFFFD}};
    for (const Case& c : cases) {
        size_t i = 0;
        EXPECT_EQ(engine::backend::DecodeUtf8(c.bytes, i), c.first) << c.bytes.size();
        // The index must move even on bad bytes, or a loop that decodes a whole string would never
        // end.
        EXPECT_GT(i, 0u);
    }
}

}  // namespace

namespace {

// Pairs the face's kerning table pulls together ("AV", "To") are laid out narrower than their
// letters' advances add up to, while a pair without kerning ("HH") is not; wrapping and
// alignment measure the kerned width.
TEST_F(FontLayoutTest, KernedPairsSitCloser) {
    // Returns the measured line width, not the extent of the quads, so side bearings do not blur
    // the comparison.
    auto width = [&](const char* text) {
        return fonts.Layout(text, Box(1000, 100), glyphs).width;
    };
    for (const char* pair : {"AV", "To", "LT"}) {
        const std::string a(1, pair[0]), b(1, pair[1]);
        // A single letter's line is exactly its advance.
        EXPECT_LT(width(pair), width(a.c_str()) + width(b.c_str()) - 1.0f) << pair;
    }
    // The control case: two plain advances add up almost exactly, so the shortfall above comes
    // from the pair and not from the way lines are measured.
    EXPECT_NEAR(width("HH"), 2 * width("H"), 0.01f) << "no kerning between straight letters";

    // Right alignment puts the kerned line's end at the box's edge.
    TextLayoutParams right = Box(400, 100, TextAnchor::UpperRight);
    // Were the line placed by its unkerned width, its last letter would end short of the edge at
    // 400.
    fonts.Layout("AVAVAV", right, glyphs);
    EXPECT_NEAR(MaxX(glyphs), 400, 3.0f);
}

}  // namespace
