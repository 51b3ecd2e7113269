/*
 * Lays out text as textured quads, drawing glyphs with FreeType into one greyscale atlas when they
 * are first needed. Layout decodes the UTF-8 runs, gets each character from GlyphFor, breaks
 * lines, places them in the box and emits quads. GlyphFor draws missing glyphs through Rasterise,
 * which gets its room from Pack. Atlas positions hold only for the generation they were made in:
 * ResetAtlas raises it, and Layout starts over when that happens midway. Open must succeed before
 * text can be laid out. Glyphs are drawn at whole pixel sizes and scaled to the exact size
 * afterwards.
 */
#include "engine/backend/text/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::backend {

// FreeType keeps one current size per face, shared by metrics, kerning and drawing, so each of
// them goes through SetSize first.
struct FontLibrary::Face {
    FT_Face face = nullptr;
    int size = 0;  // pixel size currently set on the face
};

namespace {

// The order must match the indices FaceIndex returns.
constexpr const char* kFaceFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};
// Empty pixels to the right of and below each glyph, so that filtered sampling at its edge does
// not pick up a neighbour.
constexpr int kPadding = 1;

// Face from bit 40, size from bit 24, code point below: face 1, size 16 and 'A' give
// 0x10010000041. Code points need 21 bits, so they stay clear of the size.
uint64_t GlyphKey(int face, int size, char32_t cp) {
    return (static_cast<uint64_t>(face) << 40) | (static_cast<uint64_t>(size) << 24) | static_cast<uint64_t>(cp);
}

bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// Decodes the character at i, which must lie inside s, and moves i on by at least one byte, so a
// loop over malformed text still ends. E2 82 AC builds up as 2, 0x82, 0x20AC. Malformed input
// gives U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
    else return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // The byte that broke the sequence is not consumed, as it may start the next character.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary() {
    // Faces belong to the library, so they are closed before it. Slots of optional fonts that were
    // not found are null.
    for (auto& f : faces)
        if (f && f->face) FT_Done_Face(f->face);
    faces.clear();
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
}

// Once this has succeeded, further calls return true at once and ignore their arguments.
bool FontLibrary::Open(std::string& error, const std::string& fontDir, int atlasSize) {
    if (opened) return true;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "text: FreeType could not be initialised";
        return false;
    }
    library = lib;
    faces.resize(4);
    for (int i = 0; i < 4; ++i) {
        std::string path = fontDir + "/" + kFaceFiles[i];
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            if (i < 2) {
                error = "text: cannot read the font " + path + " (install fonts-dejavu-core)";
                return false;
            }
            continue;  // the oblique faces are optional: fall back to upright
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        faces[i] = std::make_unique<Face>();
        faces[i]->face = face;
    }
    atlasData.width = atlasData.height = std::max(64, atlasSize);
    atlasData.pixels.assign(static_cast<size_t>(atlasData.width) * atlasData.height, 0);
    glyphs.reserve(512);
    ResetAtlas();
    opened = true;
    return true;
}

// Raising the generation is enough to invalidate the cached glyphs, since GlyphFor redraws those
// with a different one. The whole height is dirty because the clearing touched each row.
void FontLibrary::ResetAtlas() {
    std::fill(atlasData.pixels.begin(), atlasData.pixels.end(), 0);
    ++atlasData.generation;
    atlasData.dirtyTop = 0;
    atlasData.dirtyBottom = atlasData.height;
    shelfX = shelfY = shelfH = 0;
}

int FontLibrary::FaceIndex(FontStyle style) const {
    int i = 0;
    switch (style) {
        case FontStyle::Normal: i = 0; break;
        case FontStyle::Bold: i = 1; break;
        case FontStyle::Italic: i = 2; break;
        case FontStyle::BoldAndItalic: i = 3; break;
    }
    // A missing bold italic becomes bold, the rest become regular. Open insists on those two
    // faces.
    if (i >= static_cast<int>(faces.size()) || !faces[static_cast<size_t>(i)]) i = (i == 3) ? 1 : 0;
    return i;
}

bool FontLibrary::SetSize(int face, int size) {
    Face& f = *faces[static_cast<size_t>(face)];
    if (f.size == size) return true;
    // The size is recorded only after FreeType accepts it, so a failed change is tried again next
    // time.
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    f.size = size;
    return true;
}

const FontLibrary::Metrics& FontLibrary::MetricsFor(int face, int size) {
    uint64_t key = GlyphKey(face, size, 0x1FFFFF);
    auto it = metrics.find(key);
    if (it != metrics.end()) return it->second;
    Metrics m;
    if (SetSize(face, size)) {
        // FreeType uses 26.6 fixed point, so 1216 means 19 pixels. The descender is negative,
        // below the baseline.
        const FT_Size_Metrics& sm = faces[static_cast<size_t>(face)]->face->size->metrics;
        m.ascender = static_cast<float>(sm.ascender) / 64.0f;
        m.descender = static_cast<float>(sm.descender) / 64.0f;
        m.height = static_cast<float>(sm.height) / 64.0f;
    } else {
        // Rough proportions that still allow lines to be spaced when the size cannot be set.
        m.ascender = static_cast<float>(size) * 0.93f;
        m.descender = -static_cast<float>(size) * 0.24f;
        m.height = static_cast<float>(size) * 1.17f;
    }
    return metrics.emplace(key, m).first->second;
}

// Fills the atlas in shelves from the top. In a 64-wide atlas, glyphs 20 wide take 21 each and sit
// at 0, 21 and 42; a fourth would end at 84, so it opens a shelf below the tallest glyph of the
// last one. Without room, x and y are unchanged.
bool FontLibrary::Pack(int w, int h, int& x, int& y) {
    const int pw = w + kPadding, ph = h + kPadding;
    if (pw > atlasData.width || ph > atlasData.height) return false;
    if (shelfX + pw > atlasData.width) {
        shelfY += shelfH;
        shelfX = 0;
        shelfH = 0;
    }
    if (shelfY + ph > atlasData.height) return false;
    x = shelfX;
    y = shelfY;
    shelfX += pw;
    shelfH = std::max(shelfH, ph);
    return true;
}

// Returns pixels at the raster size, which Layout then scales. Glyph index 0 means a missing
// character and gets no kerning.
float FontLibrary::Kerning(int face, int size, unsigned left, unsigned right) {
    FT_Face f = faces[static_cast<size_t>(face)]->face;
    if (!FT_HAS_KERNING(f) || left == 0 || right == 0) return 0;
    const uint64_t key = (static_cast<uint64_t>(face) << 56) | (static_cast<uint64_t>(size & 0xFF) << 48) |
                         (static_cast<uint64_t>(left & 0xFFFFFF) << 24) | static_cast<uint64_t>(right & 0xFFFFFF);
    if (auto it = kerning.find(key); it != kerning.end()) return it->second;
    float value = 0;
    FT_Vector delta{0, 0};
    if (SetSize(face, size) && FT_Get_Kerning(f, left, right, FT_KERNING_DEFAULT, &delta) == 0)
        value = static_cast<float>(delta.x) / 64.0f;
    kerning.emplace(key, value);
    return value;
}

// Fills in size and advance before asking Pack for room, so a glyph that does not fit still takes
// up its width in a line.
FontLibrary::RasterResult FontLibrary::Rasterise(int face, int size, unsigned glyphIndex, Glyph& g) {
    if (!SetSize(face, size)) return RasterResult::Failed;
    FT_Face f = faces[static_cast<size_t>(face)]->face;
    if (FT_Load_Glyph(f, glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return RasterResult::Failed;
    FT_GlyphSlot slot = f->glyph;
    g.index = glyphIndex;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.w = static_cast<int>(slot->bitmap.width);
    g.h = static_cast<int>(slot->bitmap.rows);
    g.generation = atlasData.generation;
    // Set before packing, so a glyph without room counts as cached for this generation; its ax of
    // -1 tells Layout not to draw it.
    g.placed = true;
    g.ax = g.ay = -1;
    if (g.w == 0 || g.h == 0) return RasterResult::Ok;  // a space: advance only
    int x = 0, y = 0;
    if (!Pack(g.w, g.h, x, y)) return RasterResult::NoRoom;
    const FT_Bitmap& bm = slot->bitmap;
    for (int row = 0; row < g.h; ++row) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = &atlasData.pixels[static_cast<size_t>(y + row) * atlasData.width + x];
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, src, static_cast<size_t>(g.w));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel with the leftmost highest: column 10 is byte 1, mask 0x80 >> 2 =
            // 0x20.
            for (int col = 0; col < g.w; ++col) dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        }
    }
    // One band covers all changed rows: 10 to 20 and then 40 to 50 leave 10 to 50 dirty.
    // dirtyBottom is one past the last row.
    if (!atlasData.Dirty()) {
        atlasData.dirtyTop = y;
        atlasData.dirtyBottom = y + g.h;
    } else {
        atlasData.dirtyTop = std::min(atlasData.dirtyTop, y);
        atlasData.dirtyBottom = std::max(atlasData.dirtyBottom, y + g.h);
    }
    g.ax = x;
    g.ay = y;
    return RasterResult::Ok;
}

// Returns null when FreeType cannot load the glyph. Layout keeps the pointers while more glyphs
// are added, so the map must not move its elements.
const FontLibrary::Glyph* FontLibrary::GlyphFor(int face, int size, char32_t cp) {
    Glyph& g = glyphs[GlyphKey(face, size, cp)];
    if (g.placed && g.generation == atlasData.generation) return &g;
    // A character the font lacks gets index 0, the font's own missing-glyph shape.
    const unsigned index = FT_Get_Char_Index(faces[static_cast<size_t>(face)]->face, cp);
    RasterResult r = Rasterise(face, size, index, g);
    if (r == RasterResult::NoRoom && wipeAllowed) {
        // The atlas is full: wipe it once per layout and try again.
        wipeAllowed = false;
        ResetAtlas();
        r = Rasterise(face, size, index, g);
    }
    if (r == RasterResult::Failed) {
        g.placed = false;
        return nullptr;
    }
    return &g;  // NoRoom: advance known, drawn as a gap
}

bool FontLibrary::HasGlyph(char32_t cp, FontStyle style) const {
    if (!opened) return false;
    return FT_Get_Char_Index(faces[static_cast<size_t>(FaceIndex(style))]->face, cp) != 0;
}

// Measured at the nearest whole size, then scaled: 14.4 uses 14, so an ascender of 13 becomes 13 *
// 14.4 / 14 = 13.37. Sizes above kMaxRasterSize scale up from that one.
float FontLibrary::Ascender(float pixelSize, FontStyle style) {
    const int raster = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxRasterSize);
    return MetricsFor(FaceIndex(style), raster).ascender * pixelSize / static_cast<float>(raster);
}

float FontLibrary::LineHeight(float pixelSize, FontStyle style) {
    const int raster = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxRasterSize);
    return MetricsFor(FaceIndex(style), raster).height * pixelSize / static_cast<float>(raster);
}

TextLayoutResult FontLibrary::Layout(std::string_view text, const TextLayoutParams& params,
                                     std::vector<PlacedGlyph>& out) {
    // Kept per thread to reuse the vector; its text view is replaced before each use.
    static thread_local std::vector<TextRun> single(1);
    single[0] = TextRun{text, Color::white()};
    return Layout(single, params, out);
}

// Positions have y pointing up from the bottom left of the box. An unopened library, or a zero,
// negative or NaN pixelSize, gives an empty result.
TextLayoutResult FontLibrary::Layout(const std::vector<TextRun>& runs, const TextLayoutParams& p,
                                     std::vector<PlacedGlyph>& out) {
    out.clear();
    TextLayoutResult result;
    if (!opened || !(p.pixelSize > 0)) return result;
    const int face = FaceIndex(p.style);
    const int raster = std::clamp(static_cast<int>(std::lround(p.pixelSize)), 1, kMaxRasterSize);
    const float scale = p.pixelSize / static_cast<float>(raster);

    // A wipe midway leaves glyphs fetched earlier without pixels. The second pass fetches them all
    // again and may not wipe, so its generation holds; what does not fit stays a gap.
    for (int attempt = 0; attempt < 2; ++attempt) {
        wipeAllowed = attempt == 0;
        const uint32_t generation = atlasData.generation;
        out.clear();
        items.clear();
        lines.clear();

        // 1. characters with their glyphs
        for (uint32_t r = 0; r < runs.size(); ++r) {
            std::string_view s = runs[r].text;
            for (size_t i = 0; i < s.size();) {
                char32_t cp = DecodeUtf8(s, i);
                if (cp == U'\r') continue;
                if (cp == U'\t') cp = U' ';
                // Newlines carry no glyph, which also stops kerning across them.
                const Glyph* g = cp == U'\n' ? nullptr : GlyphFor(face, raster, cp);
                // Kerning with the character before it (across colour runs, not across lines).
                float kern = 0;
                if (g && !items.empty() && items.back().glyph)
                    kern = Kerning(face, raster, items.back().glyph->index, g->index) * scale;
                items.push_back(Item{cp, r, g, 0, kern});
            }
        }

        // 2. lines: explicit breaks, then word wrap at spaces (a word wider than the box is
        //    broken between characters)
        const float maxWidth = p.wrap ? p.boxWidth : 0;
        size_t lineStart = 0;
        float x = 0;
        size_t lastSpace = SIZE_MAX;
        // Runs from the first character's pen position to the end of the last one, so both x
        // values must be from the same line.
        auto widthOf = [&](size_t from, size_t to) {  // without trailing spaces
            while (to > from && IsBreakSpace(items[to - 1].cp)) --to;
            if (to == from) return 0.0f;
            const Item& last = items[to - 1];
            return last.x + (last.glyph ? last.glyph->advance * scale : 0) - items[from].x;
        };
        // Ends the line before end and starts the next one at next, which can skip a space or
        // newline between them.
        auto endLine = [&](size_t end, size_t next) {
            lines.push_back(Line{lineStart, end, widthOf(lineStart, end)});
            lineStart = next;
            lastSpace = SIZE_MAX;
            x = 0;
        };
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = items[i];
            if (it.cp == U'\n') {
                endLine(i, i + 1);
                continue;
            }
            const float adv = it.glyph ? it.glyph->advance * scale : 0;
            const float kern = i > lineStart ? it.kern : 0.0f;
            // i > lineStart gives each line at least one character, so a box narrower than a
            // letter still gets through the text. Spaces never start a wrap and may hang over the
            // edge.
            if (maxWidth > 0 && i > lineStart && !IsBreakSpace(it.cp) && x + kern + adv > maxWidth + 0.01f) {
                if (lastSpace != SIZE_MAX && lastSpace > lineStart) {
                    // With 10-wide characters and a width of 50, "ab cdef" overflows at e: the
                    // line ends before the space, c and d move to 0 and 10, and e follows at 20.
                    endLine(lastSpace, lastSpace + 1);
                    // Re-place the carried-over characters on the new line.
                    for (size_t k = lineStart; k < i; ++k) {
                        if (k > lineStart) x += items[k].kern;
                        items[k].x = x;
                        x += items[k].glyph ? items[k].glyph->advance * scale : 0;
                        if (IsBreakSpace(items[k].cp)) lastSpace = k;
                    }
                } else {
                    endLine(i, i);
                }
            }
            // Tested again because a break above may have made this the line's first character,
            // which takes no kerning.
            if (i > lineStart) x += it.kern;
            it.x = x;
            x += adv;
            if (IsBreakSpace(it.cp)) lastSpace = i;
        }
        // Text that ends in a newline gets an empty last line, so "a" and a newline make two.
        if (lineStart < items.size() || lines.empty() || (!items.empty() && items.back().cp == U'\n'))
            lines.push_back(Line{lineStart, items.size(), widthOf(lineStart, items.size())});
        if (items.empty()) lines.clear();

        // 3. vertical placement
        const Metrics& m = MetricsFor(face, raster);
        const float ascender = m.ascender * scale;
        const float descender = m.descender * scale;
        const float lineHeight = m.height * scale * p.lineSpacing;
        size_t count = lines.size();
        auto blockHeight = [&](size_t n) {
            return n == 0 ? 0.0f : ascender - descender + static_cast<float>(n - 1) * lineHeight;
        };
        // With ascender 15, descender -4 and line height 19, two lines need 38: a box 37 high
        // keeps both (37 + 1.9), one 36 high keeps one.
        if (p.truncate) {
            // A line that sticks out by less than a tenth of its height still counts as fitting.
            while (count > 0 && blockHeight(count) > p.boxHeight + 0.1f * (ascender - descender)) --count;
        }
        const float block = blockHeight(count);
        float firstBaseline = 0;
        // For the middle row, a box of 100 and a block of 38 put the block's top at 69, which
        // leaves 31 above and below.
        switch (p.alignment) {
            case TextAnchor::UpperLeft:
            case TextAnchor::UpperCenter:
            case TextAnchor::UpperRight: firstBaseline = p.boxHeight - ascender; break;
            case TextAnchor::MiddleLeft:
            case TextAnchor::MiddleCenter:
            case TextAnchor::MiddleRight: firstBaseline = (p.boxHeight + block) * 0.5f - ascender; break;
            case TextAnchor::LowerLeft:
            case TextAnchor::LowerCenter:
            case TextAnchor::LowerRight: firstBaseline = block - ascender; break;
        }
        // Relies on TextAnchor listing left, centre and right in turn for upper, middle and lower.
        int column = static_cast<int>(p.alignment) % 3;  // 0 left, 1 centre, 2 right

        // 4. quads
        const float invW = 1.0f / static_cast<float>(atlasData.width);
        const float invH = 1.0f / static_cast<float>(atlasData.height);
        for (size_t l = 0; l < count; ++l) {
            const Line& line = lines[l];
            float offset = 0;
            if (column == 1) offset = (p.boxWidth - line.width) * 0.5f;
            else if (column == 2) offset = p.boxWidth - line.width;
            const float baseline = firstBaseline - static_cast<float>(l) * lineHeight;
            const float startX = line.begin < line.end ? items[line.begin].x : 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items[i];
                const Glyph* g = it.glyph;
                // Skips spaces, glyphs that found no room, and glyphs packed before a wipe, whose
                // pixels are gone.
                if (!g || g->w == 0 || g->ax < 0 || g->generation != atlasData.generation) continue;
                PlacedGlyph q;
                q.x0 = offset + (it.x - startX) + static_cast<float>(g->left) * scale;
                q.y1 = baseline + static_cast<float>(g->top) * scale;
                q.x1 = q.x0 + static_cast<float>(g->w) * scale;
                q.y0 = q.y1 - static_cast<float>(g->h) * scale;
                q.u0 = static_cast<float>(g->ax) * invW;
                // Atlas rows run downwards while y points up, so v0 belongs to the quad's top
                // edge, y1.
                q.v0 = static_cast<float>(g->ay) * invH;
                q.u1 = static_cast<float>(g->ax + g->w) * invW;
                q.v1 = static_cast<float>(g->ay + g->h) * invH;
                q.run = it.run;
                out.push_back(q);
            }
            // Lines dropped by truncate do not count towards the width.
            result.width = std::max(result.width, line.width);
        }
        result.lines = static_cast<int>(count);
        result.height = block;
        if (generation == atlasData.generation) break;  // no wipe happened: the quads are good
    }
    return result;
}

}  // namespace engine::backend
