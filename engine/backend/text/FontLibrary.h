#pragma once
// Text shaping for the interface, through FreeType and the system's DejaVu fonts: glyphs are
// rasterised on demand into one coverage atlas (8 bits per pixel) and texts are laid out into
// glyph quads (pair kerning from the face's kerning table, line breaks, word wrap, alignment,
// vertical truncation, colour runs). Nothing
// here touches GL: the UI renderer uploads the atlas when it changed and draws the quads.
//
// Coordinates of a layout: pixels at the rasterised size, origin at the bottom-left corner of
// the text box, y up.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Text.h"

namespace engine::backend {

// Where the DejaVu fonts live (fonts-dejavu-core).
inline constexpr const char* kDefaultFontDir = "/usr/share/fonts/truetype/dejavu";

struct GlyphAtlas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row 0 at the top of the texture
    // Rows changed since the renderer last uploaded (an empty range when none did).
    int dirtyTop = 0;
    int dirtyBottom = 0;
    // Bumped whenever the atlas is wiped to make room; earlier quads point at stale pixels.
    uint32_t generation = 0;

    bool Dirty() const { return dirtyBottom > dirtyTop; }
    void MarkClean() { dirtyTop = dirtyBottom = 0; }
};

// One glyph of a layout: a quad in layout pixels with its atlas rectangle (texels, v down).
struct PlacedGlyph {
    float x0, y0, x1, y1;  // bottom-left and top-right corners
    float u0, v0, u1, v1;  // atlas coordinates in [0, 1] (v0 at the glyph's top)
    uint32_t run;          // index of the colour run it belongs to
};

struct TextLayoutParams {
    float pixelSize = 32;  // font size in pixels (the em size)
    FontStyle style = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float boxWidth = 0;
    float boxHeight = 0;
    bool wrap = true;       // break lines that are wider than the box
    bool truncate = false;  // drop lines that do not fit the box's height
    float lineSpacing = 1;
};

struct TextLayoutResult {
    int lines = 0;
    float width = 0;   // widest laid-out line
    float height = 0;  // from the top of the first line to the bottom of the last
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Loads the four DejaVu Sans faces from `fontDir`. False with `error` naming the missing file
    // when the regular or bold face cannot be read (the oblique faces fall back to them).
    bool Open(std::string& error, const std::string& fontDir = kDefaultFontDir, int atlasSize = 1024);
    bool IsOpen() const { return opened; }

    // Lays out `runs` (views into one displayed string, as Text::Runs() gives them) into `out`
    // (cleared first). Glyphs the atlas has no room for this generation are skipped; when the
    // atlas had to be wiped during the call, atlas().generation changed and the caller should
    // lay out again everything it drew with older quads.
    TextLayoutResult Layout(const std::vector<TextRun>& runs, const TextLayoutParams& params,
                            std::vector<PlacedGlyph>& out);
    // Convenience for a single run.
    TextLayoutResult Layout(std::string_view text, const TextLayoutParams& params, std::vector<PlacedGlyph>& out);

    // True when the face of `style` has a real glyph for the code point (not the missing-glyph box).
    bool HasGlyph(char32_t codePoint, FontStyle style = FontStyle::Normal) const;
    // Line metrics of a face at a pixel size.
    float Ascender(float pixelSize, FontStyle style = FontStyle::Normal);
    float LineHeight(float pixelSize, FontStyle style = FontStyle::Normal);

    GlyphAtlas& atlas() { return atlasData; }
    const GlyphAtlas& atlas() const { return atlasData; }
    // Wipes the atlas (every cached glyph is rasterised again on next use).
    void ResetAtlas();

    // Sizes above this are rasterised at this size and scaled (keeps the atlas from filling up
    // with a few huge glyphs).
    static constexpr int kMaxRasterSize = 160;

private:
    struct Face;
    struct Glyph {
        unsigned index = 0;  // the face's glyph index
        float advance = 0;
        int left = 0, top = 0, w = 0, h = 0;  // bitmap placement (pixels)
        int ax = -1, ay = -1;                  // atlas position; -1: not in the atlas
        uint32_t generation = 0;
        bool placed = false;
    };
    struct Metrics {
        float ascender = 0, descender = 0, height = 0;
    };
    struct Item {  // one laid-out character
        char32_t cp;
        uint32_t run;
        const Glyph* glyph;
        float x;
        float kern;  // moved by this much toward the previous character (pair kerning)
    };

    int FaceIndex(FontStyle style) const;
    const Metrics& MetricsFor(int face, int size);
    const Glyph* GlyphFor(int face, int size, char32_t cp);
    enum class RasterResult { Ok, NoRoom, Failed };
    RasterResult Rasterise(int face, int size, unsigned glyphIndex, Glyph& g);
    bool Pack(int w, int h, int& x, int& y);
    bool SetSize(int face, int size);
    // Pair kerning at the raster size, pixels (0 when the face has none).
    float Kerning(int face, int size, unsigned left, unsigned right);

    bool opened = false;
    void* library = nullptr;  // FT_Library
    std::vector<std::unique_ptr<Face>> faces;  // regular, bold, italic, bold italic
    std::unordered_map<uint64_t, Glyph> glyphs;
    std::unordered_map<uint64_t, Metrics> metrics;
    std::unordered_map<uint64_t, float> kerning;
    GlyphAtlas atlasData;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    bool wipeAllowed = true;

    // Scratch, reused between calls.
    std::vector<Item> items;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
};

// Decodes one UTF-8 code point at `i` (advancing it); malformed bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace engine::backend
