#pragma once
// A text's width on one line as the renderer lays it out: the interface's faces, the text's size,
// style, kerning and glyph advances, at `pixelScale` screen pixels per reference pixel. The faces
// are opened once, on first use.
#include <optional>
#include <string_view>

namespace engine {

class Text;

// The width in screen pixels; nothing when the faces cannot be opened.
std::optional<float> MeasureTextLine(const Text& text, float pixelScale);

// Lays `sample` out once in the style and size of `text`, so that later measures of texts made of
// its characters and character pairs find every glyph and kerning pair known (and allocate nothing).
void PrimeTextLine(const Text& text, std::string_view sample, float pixelScale);

}  // namespace engine
