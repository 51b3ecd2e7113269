#pragma once
// Checks of every text drawn on screen, laid out with the renderer's own font library and
// parameters: each character has a glyph in the face it is drawn with (no missing-glyph box),
// and the laid-out glyphs stay inside the text's rectangle (nothing cut off or spilling over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/text/FontLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace windowtest {

// The code points of `text` the font must draw (spaces and line breaks need no glyph).
inline std::vector<char32_t> DrawnCodePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = engine::backend::DecodeUtf8(text, i);
        if (cp != U' ' && cp != U'\n' && cp != U'\r' && cp != U'\t' && cp != 0xA0) out.push_back(cp);
    }
    return out;
}

// Characters of `text` with no glyph in the face of `style`, as text ("" when all have one).
inline std::string MissingGlyphs(engine::backend::FontLibrary& fonts, std::string_view text, engine::FontStyle style) {
    std::string missing;
    size_t i = 0;
    while (i < text.size()) {
        const size_t from = i;
        const char32_t cp = engine::backend::DecodeUtf8(text, i);
        if (cp == U' ' || cp == U'\n' || cp == U'\r' || cp == U'\t' || cp == 0xA0) continue;
        if (!fonts.HasGlyph(cp, style)) missing += std::string(text.substr(from, i - from)) + " ";
    }
    return missing;
}

// How far (pixels) the glyphs of a drawn text reach outside its rectangle; 0 when inside.
inline float Spill(engine::backend::FontLibrary& fonts, const engine::Text& text) {
    const engine::RectTransform& rt = text.rectTransform();
    engine::Vector3 corners[4];
    rt.GetWorldCorners(corners);
    const float width = (corners[3] - corners[0]).magnitude(), height = (corners[1] - corners[0]).magnitude();
    const engine::Rect local = rt.rect();
    const engine::Canvas* canvas = text.canvas();
    const float canvasScale = canvas ? canvas->scaleFactor() : 1.0f;
    const float scale = local.height > 0.001f ? height / local.height : canvasScale;
    const float k = canvasScale > 0 ? scale / canvasScale : 1.0f;
    engine::backend::TextLayoutParams p;
    p.pixelSize = static_cast<float>(text.fontSize) * canvasScale;
    p.style = text.fontStyle;
    p.alignment = text.alignment;
    p.boxWidth = width / k;
    p.boxHeight = height / k;
    p.wrap = text.horizontalOverflow == engine::HorizontalWrapMode::Wrap;
    p.truncate = text.verticalOverflow == engine::VerticalWrapMode::Truncate;
    p.lineSpacing = text.lineSpacing;
    std::vector<engine::backend::PlacedGlyph> glyphs;
    const engine::backend::TextLayoutResult laid = fonts.Layout(text.Runs(), p, glyphs);
    float spill = 0;
    for (const auto& g : glyphs) {
        spill = std::max({spill, -g.x0, g.x1 - p.boxWidth, -g.y0, g.y1 - p.boxHeight});
    }
    if (p.truncate) {
        // Lines dropped for want of height are text cut off too.
        engine::backend::TextLayoutParams all = p;
        all.truncate = false;
        std::vector<engine::backend::PlacedGlyph> every;
        if (fonts.Layout(text.Runs(), all, every).lines > laid.lines) spill = std::max(spill, p.pixelSize);
    }
    return spill * k;
}

// The texts drawn now: in the drawn interface, not empty, not faded out.
inline std::vector<const engine::Text*> DrawnTexts(engine::Engine& engine) {
    engine::EventSystem& events = engine.Service<engine::EventSystem>();
    events.UpdateLayout();
    std::vector<engine::Graphic*> graphics;
    events.CollectGraphics(graphics);
    std::vector<const engine::Text*> texts;
    for (const engine::Graphic* g : graphics) {
        const auto* text = dynamic_cast<const engine::Text*>(g);
        if (text && !text->displayedText().empty() && text->EffectiveTint().a * text->color.a >= 0.05f) texts.push_back(text);
    }
    return texts;
}

// Every text drawn now has all its glyphs and stays inside its rectangle (`slack` pixels allowed
// for rounding and the faces' overshoot). Returns how many were checked.
inline int ExpectTextsFit(engine::Engine& engine, engine::backend::FontLibrary& fonts, const std::string& screen,
                          float slack = 2) {
    int checked = 0;
    for (const engine::Text* text : DrawnTexts(engine)) {
        ++checked;
        const std::string where = screen + ": " + text->gameObject().Path() + " '" + text->displayedText() + "'";
        EXPECT_EQ(MissingGlyphs(fonts, text->displayedText(), text->fontStyle), "") << where << ": no glyph";
        EXPECT_LE(Spill(fonts, *text), slack) << where << ": outside its box";
    }
    return checked;
}

}  // namespace windowtest
