#include "engine/ui/TextMeasure.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/text/FontLibrary.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// The interface's faces, opened once for measuring (null when they cannot be read).
backend::FontLibrary* Fonts() {
    static std::unique_ptr<backend::FontLibrary> fonts = [] {
        auto f = std::make_unique<backend::FontLibrary>();
        std::string error;
        // A small atlas: measuring needs the advances; the glyphs it rasterises are not drawn.
        if (!f->Open(error, backend::kDefaultFontDir, 256)) f.reset();
        return f;
    }();
    return fonts.get();
}
}  // namespace

std::optional<float> MeasureTextLine(const Text& text, float pixelScale) {
    backend::FontLibrary* fonts = Fonts();
    if (!fonts) return std::nullopt;
    // Laid out as the renderer lays it out: glyphs rasterised at the canvas's size.
    backend::TextLayoutParams p;
    p.pixelSize = static_cast<float>(text.fontSize) * pixelScale;
    p.style = text.fontStyle;
    p.alignment = TextAnchor::MiddleLeft;
    p.wrap = false;
    p.boxWidth = 0;
    p.boxHeight = p.pixelSize * 2;
    p.lineSpacing = text.lineSpacing;
    static std::vector<backend::PlacedGlyph> glyphs;
    // A text with no tag in it is its own displayed text: laid out as it stands, without parsing.
    const bool plain = !text.supportRichText || text.text.find('<') == std::string::npos;
    const backend::TextLayoutResult r = plain ? fonts->Layout(text.text, p, glyphs) : fonts->Layout(text.Runs(), p, glyphs);
    return r.width;
}

void PrimeTextLine(const Text& text, std::string_view sample, float pixelScale) {
    backend::FontLibrary* fonts = Fonts();
    if (!fonts || sample.empty()) return;
    backend::TextLayoutParams p;
    p.pixelSize = static_cast<float>(text.fontSize) * pixelScale;
    p.style = text.fontStyle;
    p.wrap = false;
    static std::vector<backend::PlacedGlyph> glyphs;
    fonts->Layout(sample, p, glyphs);
}

}  // namespace engine
