/*
 * Measures one-line texts in reference pixels, and shrinks or cuts them to fit their box. Widths
 * come from the text layout at screen scale, or from a character estimate when it gives none. The
 * cache and the fitter both keep the inputs of their last result and skip measuring while those
 * stay equal. The fitter changes the label itself, so it remembers both the text it received and
 * the text it left there.
 */
#include "game/battle_ui/TextWidth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasure.h"
#include "game/battle_ui/EnemyMarkerViewer.h"

namespace Zelvo::GameUI {

float MeasuredTextWidth(const engine::Text& text, float canvasScale) {
    const float scale = canvasScale > 0 ? canvasScale : 1.0f;
    if (const std::optional<float> width = engine::MeasureTextLine(text, scale)) return *width / scale;
    return EstimatedTextWidth(text);
}

void PrimeTextWidths(const engine::Text& text, std::string_view sample, float canvasScale) {
    engine::PrimeTextLine(text, sample, canvasScale > 0 ? canvasScale : 1.0f);
}

float TextWidthCache::Of(const engine::Text& text, float canvasScale) {
    if (size == text.fontSize && style == text.fontStyle && rich == text.supportRichText && scale == canvasScale &&
        source == text.text)
        return width;
    source = text.text;
    size = text.fontSize;
    style = text.fontStyle;
    rich = text.supportRichText;
    scale = canvasScale;
    width = MeasuredTextWidth(text, canvasScale);
    return width;
}

void TextFitter::Fit(engine::Text& text, float minShare) {
    // Read once: later calls find a fitted size in the label, not the authored one.
    if (authored == 0) authored = text.fontSize;
    const engine::Canvas* canvas = text.canvas();
    const float k = canvas ? canvas->scaleFactor() : 1.0f;
    // The outline reaches two pixels past the strokes.
    const float room = text.rectTransform().rect().width - 4;
    // Compares with the full text, so the caller has to set that again before each call.
    if (text.text == source && k == scale && room == box) {
        if (text.text != shown) text.text = shown;
        text.fontSize = size;
        return;
    }
    source = text.text;
    scale = k;
    box = room;
    // Starts from the authored size again, so a shorter text can grow back.
    text.fontSize = authored;
    float width = MeasuredTextWidth(text, k);
    // (A box not laid out yet has no width to fit: the text keeps its size until it has.)
    if (room > 0 && width > room && width > 0) {
        // Smaller, in whole sizes, until it fits or reaches the smallest size that still reads.
        const int smallest = std::max(1, static_cast<int>(std::ceil(static_cast<float>(authored) * minShare)));
        // Authored 20, room 90 and width 120 give 15. Width need not follow size exactly, so the
        // loop below measures again and steps down.
        int fitted = std::max(smallest, static_cast<int>(std::floor(static_cast<float>(authored) * room / width)));
        text.fontSize = fitted;
        width = MeasuredTextWidth(text, k);
        while (width > room && fitted > smallest) {
            text.fontSize = --fitted;
            width = MeasuredTextWidth(text, k);
        }
        // Still too wide: whole characters off the end, then an ellipsis.
        if (width > room) {
            const std::string full = text.text;
            size_t end = full.size();
            while (end > 0 && width > room) {
                // Steps back over UTF-8 continuation bytes, so the cut never splits a character.
                // At end 0 only the ellipsis is left, and the loop stops even if that is too wide.
                do --end;
                while (end > 0 && (static_cast<unsigned char>(full[end]) & 0xC0) == 0x80);
                size_t trimmed = end;
                while (trimmed > 0 && full[trimmed - 1] == ' ') --trimmed;
                text.text = full.substr(0, trimmed) + "\u2026";
                width = MeasuredTextWidth(text, k);
            }
        }
    }
    shown = text.text;
    size = text.fontSize;
}

}  // namespace Zelvo::GameUI
