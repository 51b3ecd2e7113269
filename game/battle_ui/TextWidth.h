#pragma once
// The width of a text as the interface draws it: laid out on one line by the interface's own
// text layout (the same faces, sizes, kerning and glyph advances as the renderer), at the size it
// is drawn at on this screen, in reference pixels. Where the fonts cannot be opened, an
// estimate from the characters (EstimatedTextWidth).
#include <string>
#include <string_view>

#include "engine/ui/Text.h"

namespace Zelvo::GameUI {

// Measures `text` drawn under a canvas of `canvasScale` screen pixels per reference pixel.
float MeasuredTextWidth(const engine::Text& text, float canvasScale);

// Lays `sample` out once in the style and size of `text` (under a canvas of `canvasScale`), so that
// measuring later texts made of its characters and character pairs finds every glyph and
// kerning pair already known: measuring after a change then allocates nothing either.
void PrimeTextWidths(const engine::Text& text, std::string_view sample, float canvasScale);

// One text's measured width, kept until its text, size, style or the canvas scale changes: a
// frame that measures an unchanged label allocates nothing.
class TextWidthCache {
public:
    float Of(const engine::Text& text, float canvasScale);

private:
    std::string source;
    int size = -1;
    engine::FontStyle style = engine::FontStyle::Normal;
    bool rich = true;
    float scale = 0;
    float width = 0;
};

// Fits a one-line text into its box's width: at its authored size when it fits, else smaller,
// down to `minShare` of that size, else at that size with its end cut to "…". The result is kept
// until the text set, the box or the screen's scale changes (the text is set again each time:
// the fitter restores what it showed for it without measuring).
class TextFitter {
public:
    void Fit(engine::Text& text, float minShare = 0.7f);
    // The size the text was authored at (known after the first Fit).
    int AuthoredSize() const { return authored; }

private:
    int authored = 0;
    std::string source, shown;
    float scale = 0, box = 0;
    int size = 0;
};

}  // namespace Zelvo::GameUI
