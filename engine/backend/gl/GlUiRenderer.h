#pragma once
// The interface renderer: draws every graphic of the engine's canvases in drawing order
// (EventSystem::CollectGraphics) over the 3D image, in one batched draw call per frame.
//
// - Images: their sprite's shape (rectangle, rounded rectangle, circle, ring, triangle, or an
//   icon built from those and stars) as antialiased distance fields in EffectiveColor();
//   filled images are cut horizontally, vertically or radially by their fill amount.
// - Texts: FreeType glyphs (DejaVu Sans, Bold, Oblique) laid out in the element's rectangle,
//   each colour run in run colour x EffectiveTint().
// - The keyboard focus (EventSystem::focusVisible): a two-tone frame around the focused
//   element, drawn right after its canvas.
// - Shadow / Outline components on the same object draw the graphic again behind it, offset
//   (reference pixels, scaled like the canvas) in the effect colour; behind images the shadow
//   is soft.
// Everything is placed from RectTransform::GetWorldCorners() (screen pixels), so the canvas's
// scaling from its reference resolution, rotations and scale animations all carry over.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/GlShaders.h"
#include "engine/backend/text/FontLibrary.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class Graphic;
class Image;
class Text;
class Shadow;
class Selectable;
}  // namespace engine

namespace engine::backend {

class GlUiRenderer {
public:
    explicit GlUiRenderer(GlApi api);
    ~GlUiRenderer();
    GlUiRenderer(const GlUiRenderer&) = delete;
    GlUiRenderer& operator=(const GlUiRenderer&) = delete;

    // Opens the fonts and compiles the shader (context current). False with `error`.
    bool Init(std::string& error, const std::string& fontDir = kDefaultFontDir);

    // Brings the layout up to date and draws the interface into `framebuffer` (width x height
    // pixels, the screen size).
    void Render(Engine& engine, unsigned framebuffer, int width, int height, GlFrameStats& stats);

    FontLibrary& Fonts() { return fonts; }
    // Quads drawn in the last frame (shapes and glyphs).
    size_t LastQuadCount() const { return indices.size() / 6; }

    // Icon names drawn by Icon sprites; others draw as a circle (with one warning each).
    static const std::vector<std::string>& IconNames();

private:
    struct Vertex {
        float pos[2];
        float local[2];
        float color[4];
        float shape[4];
        float fill[4];
        float uv[2];
    };
    struct Frame {  // an element's rectangle on screen
        Vector2 origin, ex, ey;  // bottom-left corner and the two edge vectors (pixels)
        float width, height;     // lengths of ex and ey
    };
    struct Fill {
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // the visible part, fractions of the rectangle
        float amount = 1, start = 0, direction = 0;  // radial; direction 0: none
    };

    void Build(Engine& engine);
    void EmitImage(const Image& image, const Frame& f, float scale);
    void EmitText(const Text& text, const Frame& f, float scale, float canvasScale);
    void EmitShape(int kind, const Frame& f, const Fill& fill, const Color& c, float param, float softness);
    void EmitIcon(const std::string& name, const Frame& f, const Color& c);
    void EmitFocus(const Selectable& focus);
    void EmitGlyphs(const Frame& f, float k, Vector2 offset, const Color* runColors, size_t runCount,
                    const Color* single);
    void Upload();

    GlApi api;
    FontLibrary fonts;
    unsigned program = 0;
    int screenUniform = -1;
    unsigned vao = 0, vbo = 0, ibo = 0, atlasTexture = 0;
    size_t vboCapacity = 0, iboCapacity = 0;
    bool atlasAllocated = false;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Graphic*> graphics;
    std::vector<PlacedGlyph> glyphs;
    std::vector<Color> runColors;
    std::vector<std::string> warnedIcons;
};

}  // namespace engine::backend
