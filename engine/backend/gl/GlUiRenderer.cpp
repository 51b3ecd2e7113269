/*
 * Turns the interface's graphics into one batch of textured quads each frame and draws it with a
 * single indexed call. Render is the entry: Build lays out the canvases and walks the graphics,
 * the Emit methods append to the shared vertices and indices, Upload sends changed glyph rows to
 * the atlas texture, and the draw follows. Depth testing is off, so the order of emission is the
 * order of painting. Shapes are not tessellated; each quad carries the parameters from which
 * kUiFragment computes its outline. Init has to succeed before Render is useful, and both, like
 * the destructor, need the GL context current.
 */
#include "engine/backend/gl/GlUiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::backend {

namespace {

// Shape kinds understood by the interface shader.
enum Kind : int { kRect = 0, kRounded = 1, kEllipse = 2, kRing = 3, kTriangle = 4, kStar = 5, kGlyph = 6, kFrame = 7 };

// The keyboard focus: a dark frame with a bright one inside it, around the focused element
// (reference pixels: gap to the element, widths).
constexpr float kFocusGap = 10, kFocusOuter = 14, kFocusInner = 7;
// Drawn first and wider, so that it borders the bright frame on both sides and the focus shows on
// light and dark backgrounds alike.
const Color kFocusDark(0.12f, 0.16f, 0.27f, 1);
const Color kFocusBright(1.0f, 0.84f, 0.29f, 1);

constexpr float kPi = 3.14159265358979f;

// An icon part in the icon's square frame ([-1, 1] on both axes, y up). `turn` is degrees
// counter-clockwise; `param` is a corner radius or ring width in frame units; `shade` scales the
// colour (1 = the image colour).
struct IconPart {
    // One of the Kind values; it is passed on to EmitShape unchanged.
    int kind;
    // Centre, then half sizes: the body of "video" has centre -0.22 and half width 0.58, so it
    // spans -0.80 to 0.36 across the frame.
    float cx, cy, hx, hy, turn, param, shade;
};
struct IconDef {
    const char* name;
    // In painting order, as later parts cover earlier ones: the ring and bar of "coin" must follow
    // its disc.
    std::vector<IconPart> parts;
};

// The table is built on the first call and then lives until the program ends, so pointers and
// references into it stay valid. An untinted triangle part points up; a turn of 90 makes it point
// left and -90 right, which is how the arrows share one shape.
const std::vector<IconDef>& Icons() {
    static const std::vector<IconDef> icons = {
        {"video", {{kRounded, -0.22f, 0, 0.58f, 0.46f, 0, 0.16f, 1}, {kTriangle, 0.62f, 0, 0.34f, 0.3f, 90, 0, 1}}},
        {"play", {{kTriangle, 0.1f, 0, 0.8f, 0.72f, -90, 0, 1}}},
        {"star", {{kStar, 0, 0, 1, 1, 0, 0, 1}}},
        {"coin",
         {{kEllipse, 0, 0, 0.95f, 0.95f, 0, 0, 1},
          {kRing, 0, 0, 0.7f, 0.7f, 0, 0.12f, 0.78f},
          {kRounded, 0, 0, 0.12f, 0.38f, 0, 0.06f, 0.78f}}},
        {"close", {{kRounded, 0, 0, 0.9f, 0.16f, 45, 0.16f, 1}, {kRounded, 0, 0, 0.9f, 0.16f, -45, 0.16f, 1}}},
        {"check", {{kRounded, -0.38f, -0.12f, 0.4f, 0.15f, -45, 0.15f, 1}, {kRounded, 0.2f, 0.05f, 0.7f, 0.15f, 50, 0.15f, 1}}},
        {"plus", {{kRounded, 0, 0, 0.85f, 0.17f, 0, 0.08f, 1}, {kRounded, 0, 0, 0.17f, 0.85f, 0, 0.08f, 1}}},
        {"minus", {{kRounded, 0, 0, 0.85f, 0.17f, 0, 0.08f, 1}}},
        {"pause", {{kRounded, -0.35f, 0, 0.2f, 0.8f, 0, 0.08f, 1}, {kRounded, 0.35f, 0, 0.2f, 0.8f, 0, 0.08f, 1}}},
        {"arrow_left", {{kTriangle, -0.45f, 0, 0.55f, 0.45f, 90, 0, 1}, {kRounded, 0.3f, 0, 0.55f, 0.18f, 0, 0.06f, 1}}},
        {"arrow_right", {{kTriangle, 0.45f, 0, 0.55f, 0.45f, -90, 0, 1}, {kRounded, -0.3f, 0, 0.55f, 0.18f, 0, 0.06f, 1}}},
        {"back", {{kTriangle, -0.45f, 0, 0.55f, 0.45f, 90, 0, 1}, {kRounded, 0.3f, 0, 0.55f, 0.18f, 0, 0.06f, 1}}},
        {"gear",
         {{kRing, 0, 0, 0.62f, 0.62f, 0, 0.3f, 1},
          {kRounded, 0.800f, 0.000f, 0.2f, 0.16f, 0, 0.04f, 1},
          {kRounded, 0.566f, 0.566f, 0.2f, 0.16f, 45, 0.04f, 1},
          {kRounded, 0.000f, 0.800f, 0.2f, 0.16f, 90, 0.04f, 1},
          {kRounded, -0.566f, 0.566f, 0.2f, 0.16f, 135, 0.04f, 1},
          {kRounded, -0.800f, 0.000f, 0.2f, 0.16f, 180, 0.04f, 1},
          {kRounded, -0.566f, -0.566f, 0.2f, 0.16f, 225, 0.04f, 1},
          {kRounded, 0.000f, -0.800f, 0.2f, 0.16f, 270, 0.04f, 1},
          {kRounded, 0.566f, -0.566f, 0.2f, 0.16f, 315, 0.04f, 1}}},
        {"lock",
         {{kRing, 0, 0.35f, 0.45f, 0.5f, 0, 0.17f, 1},
          {kRounded, 0, -0.32f, 0.68f, 0.5f, 0, 0.12f, 1}}},
        {"crown",
         {{kRounded, 0, -0.5f, 0.8f, 0.2f, 0, 0.05f, 1},
          {kTriangle, -0.55f, 0.0f, 0.3f, 0.4f, 0, 0, 1},
          {kTriangle, 0, 0.1f, 0.32f, 0.5f, 0, 0, 1},
          {kTriangle, 0.55f, 0.0f, 0.3f, 0.4f, 0, 0, 1},
          {kRounded, 0, -0.22f, 0.8f, 0.18f, 0, 0.02f, 1}}},
        {"heart",
         {{kEllipse, -0.38f, 0.22f, 0.45f, 0.45f, 0, 0, 1},
          {kEllipse, 0.38f, 0.22f, 0.45f, 0.45f, 0, 0, 1},
          {kRounded, 0, -0.12f, 0.55f, 0.55f, 45, 0.05f, 1}}},
        {"sound",
         {{kRounded, -0.55f, 0, 0.22f, 0.3f, 0, 0.04f, 1},
          {kTriangle, -0.2f, 0, 0.62f, 0.45f, 90, 0, 1},
          {kRounded, 0.45f, 0, 0.08f, 0.3f, 0, 0.08f, 1},
          {kRounded, 0.75f, 0, 0.08f, 0.55f, 0, 0.08f, 1}}},
        {"music",
         {{kEllipse, -0.3f, -0.55f, 0.32f, 0.26f, 20, 0, 1},
          {kRounded, -0.02f, 0.1f, 0.08f, 0.65f, 0, 0.04f, 1},
          {kRounded, 0.25f, 0.6f, 0.3f, 0.12f, -25, 0.06f, 1}}},
        {"vibration",
         {{kRounded, 0, 0, 0.38f, 0.72f, 0, 0.1f, 1},
          {kRounded, -0.7f, 0, 0.07f, 0.4f, 0, 0.07f, 1},
          {kRounded, 0.7f, 0, 0.07f, 0.4f, 0, 0.07f, 1}}},
        {"user", {{kEllipse, 0, 0.4f, 0.36f, 0.36f, 0, 0, 1}, {kRounded, 0, -0.55f, 0.7f, 0.4f, 0, 0.35f, 1}}},
        {"home", {{kTriangle, 0, 0.45f, 0.9f, 0.45f, 0, 0, 1}, {kRounded, 0, -0.4f, 0.62f, 0.45f, 0, 0.05f, 1}}},
        {"info", {{kEllipse, 0, 0.62f, 0.16f, 0.16f, 0, 0, 1}, {kRounded, 0, -0.25f, 0.15f, 0.55f, 0, 0.06f, 1}}},
    };
    return icons;
}

Vector2 V2(const Vector3& v) { return Vector2(v.x, v.y); }

// The caller must provide room for four floats, in the r, g, b, a order that the colour attribute
// reads.
void CopyColor(float* out, const Color& c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

}  // namespace

// Derived from the icon table once, in its order, so a new icon shows up here without a second
// list to maintain.
const std::vector<std::string>& GlUiRenderer::IconNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const IconDef& d : Icons()) n.emplace_back(d.name);
        return n;
    }();
    return names;
}

GlUiRenderer::GlUiRenderer(GlApi a) : api(a) {}

// Zero handles are skipped, so objects that were not created need no special case. The context
// that made the others must still be current.
GlUiRenderer::~GlUiRenderer() {
    if (program) glDeleteProgram(program);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
}

bool GlUiRenderer::Init(std::string& error, const std::string& fontDir) {
    // Fonts come first because they need no cleanup of the GL objects below: if opening fails, no
    // program or buffer has been created yet.
    if (!fonts.Open(error, fontDir)) return false;
    // The interface shaders have no compile-time switches, hence the empty defines.
    program = CompileProgram(api, "Interface", "", shaders::kUiVertex, shaders::kUiFragment, error);
    if (!program) return false;
    // glUniform1i acts on the program in use, so it must be bound for the sampler to be set. Unit
    // 0 is the one Upload binds the atlas to; the setting stays with the program and needs no
    // repeat per frame.
    glUseProgram(program);
    screenUniform = glGetUniformLocation(program, "u_Screen");
    glUniform1i(glGetUniformLocation(program, "u_Atlas"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The element buffer binding is stored in the bound vertex array, which is why Render binds
    // only the vertex array to get its indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    const GLsizei stride = sizeof(Vertex);
    // With a buffer bound to GL_ARRAY_BUFFER, the pointer argument is a byte offset into it. Index
    // and component count must match the layout lines of kUiVertex, and a new field in Vertex
    // needs a call here as well.
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, pos));
    attribute(1, 2, offsetof(Vertex, local));
    attribute(2, 4, offsetof(Vertex, color));
    attribute(3, 4, offsetof(Vertex, shape));
    attribute(4, 4, offsetof(Vertex, fill));
    attribute(5, 2, offsetof(Vertex, uv));
    // The vertex array is released before other bindings change, so that it keeps its element
    // buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // The texture has no mipmaps, and the default minifying filter would require them, leaving it
    // incomplete and sampling as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Room for 1024 quads at four vertices and six indices each. Larger interfaces simply grow the
    // vectors.
    vertices.reserve(4096);
    indices.reserve(6144);
    return true;
}

// ---------------------------------------------------------------- geometry

void GlUiRenderer::EmitShape(int kind, const Frame& f, const Fill& fill, const Color& c, float param, float softness) {
    // Written as a negated comparison so that a NaN size is rejected too. Sizes this small would
    // also blow up the divisions by width and height below.
    if (!(f.width > 0.01f) || !(f.height > 0.01f) || c.a <= 0.0f) return;
    // Grow the quad past the shape's outer edges by the antialiasing band (cut edges stay put).
    const float margin = softness + 1.5f;
    float u0 = fill.u0, u1 = fill.u1, v0 = fill.v0, v1 = fill.v1;
    // The margin is in pixels and the range in fractions: for a width of 100 and no softness, 0
    // becomes -0.015 and 1 becomes 1.015. A range cut at 0.4 by a fill keeps its hard edge there.
    if (u0 <= 0) u0 -= margin / f.width;
    if (u1 >= 1) u1 += margin / f.width;
    if (v0 <= 0) v0 -= margin / f.height;
    if (v1 >= 1) v1 += margin / f.height;
    // Taken before the four vertices are added, so the indices below count from this quad's first
    // corner.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    const float us[4] = {u0, u0, u1, u1};
    const float vs[4] = {v0, v1, v1, v0};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = vertices.emplace_back();
        Vector2 p = f.origin + f.ex * us[i] + f.ey * vs[i];
        v.pos[0] = p.x, v.pos[1] = p.y;
        // Measured from the centre of the whole shape, not of the cut quad: u = 0.4 on a width of
        // 100 gives -10. A partly filled shape thus keeps its full outline and is only cropped.
        v.local[0] = (us[i] - 0.5f) * f.width;
        v.local[1] = (vs[i] - 0.5f) * f.height;
        CopyColor(v.color, c);
        v.shape[0] = static_cast<float>(kind);
        v.shape[1] = f.width * 0.5f;
        v.shape[2] = f.height * 0.5f;
        v.shape[3] = param;
        v.fill[0] = fill.amount;
        // The start angle of a radial fill, except for kFrame, where it carries the frame width.
        v.fill[1] = fill.start;
        // Zero switches the sector test off in the shader; the sign otherwise gives the sweep's
        // direction.
        v.fill[2] = fill.direction;
        v.fill[3] = softness;
        v.uv[0] = v.uv[1] = 0;
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    indices.insert(indices.end(), quad, quad + 6);
}

// Draws an icon as several shapes, each with its own sub-frame inside the given one. The frame
// needs a non-zero width and height, since its edges are divided by them; Build filters out
// smaller ones.
void GlUiRenderer::EmitIcon(const std::string& name, const Frame& f, const Color& c) {
    const IconDef* def = nullptr;
    for (const IconDef& d : Icons())
        if (name == d.name) def = &d;
    if (!def) {
        // Each unknown name is remembered, so it is reported once and not on every frame.
        if (std::find(warnedIcons.begin(), warnedIcons.end(), name) == warnedIcons.end()) {
            warnedIcons.push_back(name);
            Debug::LogWarning("ui: unknown icon '" + name + "'; drawn as a circle");
        }
        EmitShape(kEllipse, f, Fill(), c, 0, 0);
        return;
    }
    // Icons keep their proportions: a square frame centred in the rectangle.
    const float s = std::min(f.width, f.height) * 0.5f;
    // Unit vectors along the element's own edges, so the icon rotates with its element.
    const Vector2 ux = f.ex / f.width, uy = f.ey / f.height;
    const Vector2 centre = f.origin + f.ex * 0.5f + f.ey * 0.5f;
    for (const IconPart& part : def->parts) {
        const float a = part.turn * kPi / 180.0f;
        // Turns the axes counter-clockwise: at 90 degrees ax becomes uy and ay becomes -ux.
        const Vector2 ax = ux * std::cos(a) + uy * std::sin(a);
        const Vector2 ay = ux * -std::sin(a) + uy * std::cos(a);
        Frame sub;
        sub.width = 2 * part.hx * s;
        sub.height = 2 * part.hy * s;
        sub.ex = ax * sub.width;
        sub.ey = ay * sub.height;
        const Vector2 pc = centre + (ux * part.cx + uy * part.cy) * s;
        // A frame starts at its lower-left corner, so half of each edge is taken off the part's
        // centre.
        sub.origin = pc - sub.ex * 0.5f - sub.ey * 0.5f;
        // Only the colour is shaded; alpha stays, so a darker part fades together with the rest.
        const Color shaded(c.r * part.shade, c.g * part.shade, c.b * part.shade, c.a);
        // The parameter is in frame units as well: in a 100 pixel square s is 50, and a radius of
        // 0.16 becomes 8 pixels.
        EmitShape(part.kind, sub, Fill(), shaded, part.param * s, 0);
    }
}

// Maps the sprite to a shape kind, the fill settings to a cropped or swept range, then emits any
// effect copies followed by the image itself. Here scale converts reference pixels to screen
// pixels.
void GlUiRenderer::EmitImage(const Image& image, const Frame& f, float scale) {
    const Color color = image.EffectiveColor();
    const Sprite& sprite = image.sprite;
    int kind = kRect;
    float param = 0;
    switch (sprite.shape) {
        case SpriteShape::Rect: kind = kRect; break;
        case SpriteShape::RoundedRect: kind = kRounded, param = sprite.cornerRadius * scale; break;
        case SpriteShape::Circle: kind = kEllipse; break;
        // Kept at one pixel or more, so a thin ring does not vanish on a small screen.
        case SpriteShape::Ring: kind = kRing, param = std::max(1.0f, sprite.thickness * scale); break;
        case SpriteShape::Triangle: kind = kTriangle; break;
        // Not a shader kind: a negative value sends the sprite to EmitIcon, which draws it whole,
        // without fill or softness.
        case SpriteShape::Icon: kind = -1; break;
    }
    Fill fill;
    if (image.type == Image::Type::Filled) {
        const float amount = image.fillAmount();
        // Nothing is filled, so the shadow or outline is left out as well.
        if (amount <= 0) return;
        switch (image.fillMethod) {
            case Image::FillMethod::Horizontal:
                // Origin 1 fills from the far edge: an amount of 0.3 keeps 0.7 to 1, while any
                // other origin keeps 0 to 0.3.
                if (image.fillOrigin == 1) fill.u0 = 1 - amount;
                else fill.u1 = amount;
                break;
            case Image::FillMethod::Vertical:
                if (image.fillOrigin == 1) fill.v0 = 1 - amount;
                else fill.v1 = amount;
                break;
            case Image::FillMethod::Radial360: {
                static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
                // The clamp keeps an origin outside 0 to 3 from reading past the table.
                fill.start = kStart[std::clamp(image.fillOrigin, 0, 3)];
                fill.direction = image.fillClockwise ? -1.0f : 1.0f;
                fill.amount = amount;
                // A full circle needs no sector test, and skipping it avoids a seam at the start
                // angle.
                if (amount >= 1) fill.direction = 0;
                break;
            }
        }
    }

    // Shadow / outline behind the image.
    const Shadow* effect = image.GetComponent<Shadow>();
    if (effect && effect->enabled()) {
        Color ec = effect->effectColor;
        // The element's tint fades its effect with it; otherwise a shadow would outlast an image
        // fading out.
        ec.a *= image.EffectiveTint().a;
        const Vector2 d = effect->effectDistance * scale;
        const bool outline = dynamic_cast<const Outline*>(effect) != nullptr;
        // An outline uses all four diagonal copies, a plain shadow only the first.
        const Vector2 offsets[4] = {d, Vector2(-d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, -d.y)};
        // A shadow blurs more the further it falls: a distance of (3, -4) has length 5 and gives a
        // 10 pixel soft edge. An outline keeps the usual one pixel edge.
        const float soft = outline ? 1.0f : std::max(2.0f, 2.0f * d.magnitude());
        for (int i = 0; i < (outline ? 4 : 1); ++i) {
            Frame moved = f;
            moved.origin = f.origin + offsets[i];
            if (kind < 0) EmitIcon(sprite.icon, moved, ec);
            else EmitShape(kind, moved, fill, ec, param, soft);
        }
    }
    // Emitted after the effect, so it covers it.
    if (kind < 0) EmitIcon(sprite.icon, f, color);
    else EmitShape(kind, f, fill, color, param, 0);
}

// Appends a quad for each glyph that the last layout left in glyphs. A non-null single colours
// them all, as effects need; otherwise each glyph takes the colour of its run, and colors must
// then hold at least one entry. The offset is in screen pixels and is not multiplied by k.
void GlUiRenderer::EmitGlyphs(const Frame& f, float k, Vector2 offset, const Color* colors, size_t runCount,
                              const Color* single) {
    const Vector2 ux = f.ex / f.width, uy = f.ey / f.height;
    for (const PlacedGlyph& g : glyphs) {
        // A run number past the end falls back to the last colour instead of reading outside the
        // array.
        const Color& c = single ? *single : colors[std::min<size_t>(g.run, runCount - 1)];
        if (c.a <= 0) continue;
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        const float xs[4] = {g.x0, g.x0, g.x1, g.x1};
        const float ys[4] = {g.y0, g.y1, g.y1, g.y0};
        const float us[4] = {g.u0, g.u0, g.u1, g.u1};
        // The lower edge y0 takes v1 and the upper edge y1 takes v0, because y runs up the screen
        // while the glyph's v runs the other way.
        const float vs[4] = {g.v1, g.v0, g.v0, g.v1};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = vertices.emplace_back();
            Vector2 p = f.origin + offset + ux * (xs[i] * k) + uy * (ys[i] * k);
            v.pos[0] = p.x, v.pos[1] = p.y;
            v.local[0] = v.local[1] = 0;
            CopyColor(v.color, c);
            v.shape[0] = static_cast<float>(kGlyph);
            v.shape[1] = v.shape[2] = v.shape[3] = 0;
            // Direction 0 keeps the radial test out of glyphs, whose local position is always zero
            // and has no usable angle.
            v.fill[0] = 1, v.fill[1] = 0, v.fill[2] = 0, v.fill[3] = 0;
            v.uv[0] = us[i];
            v.uv[1] = vs[i];
        }
        const uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        indices.insert(indices.end(), quad, quad + 6);
    }
}

// Lays the runs out at the canvas size, then emits effect copies and the coloured text from the
// same glyph list, so the layout is done once per text.
void GlUiRenderer::EmitText(const Text& text, const Frame& f, float scale, float canvasScale) {
    const std::vector<TextRun>& runs = text.Runs();
    if (runs.empty() || !(f.width > 0) || !(f.height > 0)) return;
    // Glyphs are rasterised at the canvas's size; a scaled element scales the quads instead, so
    // a scale animation does not fill the atlas with every size on the way.
    const float base = canvasScale > 0 ? canvasScale : scale;
    // With a canvas scale of 2 and an element scaled by 1.5, scale is 3 and k is 1.5: font size 20
    // is rasterised at 40 pixels and its quads are enlarged by 1.5.
    const float k = base > 0 ? scale / base : 1.0f;
    // Also guards the divisions by k below, and as a negated test it catches NaN.
    if (!(k > 0.001f)) return;
    TextLayoutParams p;
    p.pixelSize = static_cast<float>(text.fontSize) * base;
    p.style = text.fontStyle;
    p.alignment = text.alignment;
    // The box goes back to layout units, since the quads are multiplied by k later: 300 pixels at
    // k = 1.5 wrap at 200.
    p.boxWidth = f.width / k;
    p.boxHeight = f.height / k;
    p.wrap = text.horizontalOverflow == HorizontalWrapMode::Wrap;
    p.truncate = text.verticalOverflow == VerticalWrapMode::Truncate;
    p.lineSpacing = text.lineSpacing;
    fonts.Layout(runs, p, glyphs);
    if (glyphs.empty()) return;

    const Color tint = text.EffectiveTint();
    runColors.clear();
    // One entry per run in the same order, because glyphs refer to their run by index.
    for (const TextRun& r : runs) runColors.push_back(r.color * tint);

    const Shadow* effect = text.GetComponent<Shadow>();
    if (effect && effect->enabled()) {
        Color ec = effect->effectColor;
        ec.a *= tint.a;
        const Vector2 d = effect->effectDistance * scale;
        const bool outline = dynamic_cast<const Outline*>(effect) != nullptr;
        const Vector2 offsets[4] = {d, Vector2(-d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, -d.y)};
        // The single effect colour replaces the run colours, so coloured words still cast a
        // uniform shadow.
        for (int i = 0; i < (outline ? 4 : 1); ++i) EmitGlyphs(f, k, offsets[i], nullptr, 0, &ec);
    }
    EmitGlyphs(f, k, Vector2(0, 0), runColors.data(), runColors.size(), nullptr);
}

// Rebuilds the whole batch from the current state of the scene. It starts by clearing, so Render
// may call it twice in a frame.
void GlUiRenderer::Build(Engine& engine) {
    vertices.clear();
    indices.clear();
    EventSystem* events = engine.FindService<EventSystem>();
    if (!events) return;
    // Layout is brought up to date before the corners and sizes are read further down.
    events->UpdateLayout();
    events->CollectGraphics(graphics);
    // The focus frame is drawn after the last graphic of the focused element's canvas, so a
    // canvas above (an ad, the console) still covers it.
    const Selectable* focus = events->focusVisible() ? events->focusedSelectable() : nullptr;
    if (focus && !focus->isActiveAndEnabled()) focus = nullptr;  // went away since the keys were read
    // The list size stands for "no graphic found yet", as no index can equal it.
    size_t focusAfter = graphics.size();
    if (focus) {
        const Canvas* focusCanvas = focus->GetComponent<RectTransform>() ? focus->GetComponent<RectTransform>()->canvas() : nullptr;
        // Runs through to the end on purpose, so the last match wins.
        for (size_t i = 0; i < graphics.size(); ++i)
            if (graphics[i]->canvas() == focusCanvas) focusAfter = i;
        // The focused canvas has no graphics of its own, so the frame goes on top of everything.
        if (focusAfter == graphics.size() && !graphics.empty()) focusAfter = graphics.size() - 1;
    }
    for (size_t gi = 0; gi < graphics.size(); ++gi) {
        // Tested at the start of the next graphic and ahead of the size check below, so a skipped
        // graphic cannot swallow the frame.
        if (gi > 0 && gi - 1 == focusAfter && focus) EmitFocus(*focus);
        Graphic* g = graphics[gi];
        const RectTransform& rt = g->rectTransform();
        Vector3 corners[4];
        rt.GetWorldCorners(corners);
        Frame f;
        // Corner 0 is the origin, corner 3 ends the horizontal edge and corner 1 the vertical one.
        // Keeping edges as vectors lets rotated elements through unchanged.
        f.origin = V2(corners[0]);
        f.ex = V2(corners[3]) - f.origin;
        f.ey = V2(corners[1]) - f.origin;
        f.width = f.ex.magnitude();
        f.height = f.ey.magnitude();
        // Drops collapsed elements, and with them the zero divisions in EmitIcon and EmitGlyphs.
        if (!(f.width > 0.01f) || !(f.height > 0.01f)) continue;
        // The size before any scaling: a height of 60 that covers 90 screen pixels gives a scale
        // of 1.5. Width is used only when the height is close to zero.
        const Rect local = rt.rect();
        const Canvas* canvas = g->canvas();
        const float canvasScale = canvas ? canvas->scaleFactor() : 1.0f;
        // Screen pixels per reference pixel of this element (canvas scale x its own scale).
        const float scale = local.height > 0.001f ? f.height / local.height
                          : local.width > 0.001f  ? f.width / local.width
                                                  : canvasScale;
        if (auto* image = dynamic_cast<const Image*>(g)) {
            EmitImage(*image, f, scale);
        } else if (auto* text = dynamic_cast<const Text*>(g)) {
            EmitText(*text, f, scale, canvasScale);
        }
    }
    // Covers the case the loop cannot reach, where the frame belongs after the last graphic, and
    // also an empty list. The two conditions exclude each other, so the frame is emitted once.
    if (focus && focusAfter + 1 >= graphics.size()) EmitFocus(*focus);
}

// Works on the element's upright screen rectangle, so the frame is not rotated with the element.
void GlUiRenderer::EmitFocus(const Selectable& focus) {
    const Rect r = focus.GetScreenRect();
    if (!(r.width > 0) || !(r.height > 0)) return;
    const RectTransform* rt = focus.GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    const float s = canvas ? canvas->scaleFactor() : 1.0f;
    float corner = 0;
    // Follows the corners of a rounded target image; other targets start from a radius of 0.
    if (const auto* image = dynamic_cast<const Image*>(focus.targetGraphic.get()))
        if (image->sprite.shape == SpriteShape::RoundedRect) corner = image->sprite.cornerRadius * s;
    // Here out is the distance from the element to the frame's outer edge, and width is measured
    // inward from there.
    auto frame = [&](float out, float width, const Color& c) {
        Frame f;
        f.origin = Vector2(r.x - out, r.y - out);
        f.width = r.width + 2 * out;
        f.height = r.height + 2 * out;
        f.ex = Vector2(f.width, 0);
        f.ey = Vector2(0, f.height);
        Fill fill;
        fill.start = width;
        // Adding the distance to the radius keeps the frame's corners concentric with the
        // element's.
        EmitShape(kFrame, f, fill, c, corner + out, 0);
    };
    const float gap = kFocusGap * s;
    // At scale 1 the dark frame covers 10 to 24 pixels from the element and the bright one 13.5 to
    // 20.5, which leaves 3.5 dark pixels on either side.
    frame(gap + kFocusOuter * s, kFocusOuter * s, kFocusDark);
    frame(gap + (kFocusOuter - (kFocusOuter - kFocusInner) * 0.5f) * s, kFocusInner * s, kFocusBright);
}

// Leaves the atlas bound to unit 0, where the draw in Render samples it.
void GlUiRenderer::Upload() {
    GlyphAtlas& atlas = fonts.atlas();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // Rows are one byte per pixel and tightly packed, so the default alignment of 4 would misread
    // widths that are not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first call allocates the texture and sends every row; later calls send only changed
    // ones.
    if (!atlasAllocated) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        atlasAllocated = true;
        atlas.MarkClean();
    } else if (atlas.Dirty()) {
        // Full rows from dirtyTop up to but not including dirtyBottom: 100 and 140 send 40 rows,
        // read from the start of row 100.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlas.dirtyTop, atlas.width, atlas.dirtyBottom - atlas.dirtyTop, GL_RED,
                        GL_UNSIGNED_BYTE, &atlas.pixels[static_cast<size_t>(atlas.dirtyTop) * atlas.width]);
        atlas.MarkClean();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Draws the interface over whatever the framebuffer already holds, as nothing is cleared here.
void GlUiRenderer::Render(Engine& engine, unsigned framebuffer, int width, int height, GlFrameStats& stats) {
    if (!program) return;
    // Read before Build, because layout itself can wipe the atlas and raise the number.
    const uint32_t generation = fonts.atlas().generation;
    Build(engine);
    // The atlas was wiped while laying out: texts drawn before the wipe point at old glyphs.
    if (fonts.atlas().generation != generation) Build(engine);
    // Returns before any GL state is touched. Atlas changes stay marked and go up with a later
    // frame.
    if (indices.empty()) return;
    Upload();

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage accumulates: 0.5 over 0.5 gives 0.75, where the
    // colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(screenUniform, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(vao);
    // Unlike the element buffer, this binding is not part of the vertex array, so the uploads
    // below need it set.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t vbytes = vertices.size() * sizeof(Vertex);
    // At least doubles when it grows, so a slowly growing interface does not resize every frame: a
    // capacity of 1000 with 1200 needed becomes 2000. It never shrinks.
    if (vbytes > vboCapacity) vboCapacity = std::max(vbytes, vboCapacity * 2);
    // Asking for new storage with no data lets the driver hand out fresh memory instead of waiting
    // for the previous draw to finish with the old.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices.data());
    const size_t ibytes = indices.size() * sizeof(uint32_t);
    if (ibytes > iboCapacity) iboCapacity = std::max(ibytes, iboCapacity * 2);
    // Reaches ibo through the bound vertex array, so that must stay bound until after the draw.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    // Depth writes must come back on, since the mask also applies to depth clears. Depth testing
    // and face culling stay disabled, so later passes have to enable what they need.
    glDepthMask(GL_TRUE);
}

}  // namespace engine::backend
