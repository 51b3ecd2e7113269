/*
 * Draws a whole frame into a given framebuffer and copies, reads back or saves finished pixels.
 * Render draws the scene first, through an off-screen target when the render scale changes its
 * size, and then the UI over it at full size, so text stays sharp whatever the scale. Init
 * prepares both renderers and stops at the first that fails, leaving its message in the error
 * string. The GL work, including the release of the off-screen target on destruction, needs the
 * context to be current.
 */
#include "engine/backend/gl/GlFrame.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/Engine.h"
#include "engine/render/RenderWorld.h"

namespace engine::backend {

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
    // The writer reads width * 4 bytes for each row without knowing the buffer's length, so the
    // size must match exactly: a 2 by 2 image needs 16 bytes. The cast makes the product size_t
    // before it can overflow an int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        error = "screenshot: nothing to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        error = "screenshot: cannot write " + path;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- off-screen target

GlOffscreenTarget::~GlOffscreenTarget() { Release(); }

// Zeroing the names and the size makes a second call harmless and keeps Resize from taking a
// released target for a current one.
void GlOffscreenTarget::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colour) glDeleteRenderbuffers(1, &colour);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = colour = depth = 0;
    w = h = 0;
}

bool GlOffscreenTarget::Resize(int width, int height) {
    // An unchanged size returns at once, so Render can ask every frame without allocating storage
    // again.
    if (fbo && width == w && height == h) return true;
    Release();
    if (width <= 0 || height <= 0) return false;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The size is recorded only on success; after a failure nothing is held and the next call
    // starts afresh.
    if (!complete) {
        Release();
        return false;
    }
    w = width;
    h = height;
    return true;
}

// ---------------------------------------------------------------- frame

GlFrame::GlFrame(GlApi a) : api(a), scene(a), ui(a) {}

GlFrame::~GlFrame() = default;

bool GlFrame::Init(std::string& error, const std::string& fontDir) {
    if (!scene.Init(error)) return false;
    if (!ui.Init(error, fontDir)) return false;
    return true;
}

void GlFrame::Render(Engine& engine, unsigned framebuffer, int width, int height) {
    stats.Clear();
    if (width <= 0 || height <= 0) return;
    RenderWorld* world = engine.FindService<RenderWorld>();
    const double renderScale = world ? world->RenderScale() : 1.0;
    // The same rounding as Camera::pixelWidth, so the image is exactly what the cameras think.
    const int sw = std::max(1, static_cast<int>(std::lround(width * renderScale)));
    // lround takes halves away from zero, so 1081 at scale 0.5 is 540.5 and becomes 541. The lower
    // bound of 1 keeps a tiny scale from giving an empty target.
    const int sh = std::max(1, static_cast<int>(std::lround(height * renderScale)));
    // Compares the rounded sizes, not the scale: 1080 at 0.9999 still rounds to 1080 and is drawn
    // directly, without a copy.
    if (sw == width && sh == height) {
        scene.Render(engine, framebuffer, width, height, stats);
    } else if (scaled.Resize(sw, sh)) {
        scene.Render(engine, scaled.Framebuffer(), sw, sh, stats);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled.Framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The copy left reading and drawing bound to different framebuffers; this points both at
        // the destination again.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    } else {
        scene.Render(engine, framebuffer, width, height, stats);  // no scaled target: full size
    }
    ui.Render(engine, framebuffer, width, height, stats);
}

void GlFrame::Finish() { glFinish(); }

// glGetError clears one recorded error per call, so the rest are drained here and cannot be blamed
// on later work. Returns GL_NO_ERROR when there was none.
unsigned GlFrame::TakeError() {
    GLenum first = glGetError();
    while (glGetError() != GL_NO_ERROR) {}
    return first;
}

void GlFrame::Blit(unsigned from, unsigned to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Both sides have the same size, so nearest filtering copies each pixel unchanged.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

RgbaImage GlFrame::ReadPixels(unsigned framebuffer, int width, int height) {
    RgbaImage image;
    // The empty image returned here is one that WritePng refuses.
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The default framebuffer has no colour attachments; its picture is in the back buffer, which
    // must be read before the swap leaves its contents undefined.
    glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Rows are swapped in pairs from the outside in. With height 5, rows 0 and 4 and rows 1 and 3
    // change places, and the middle row stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &image.pixels[static_cast<size_t>(y) * row];
        uint8_t* b = &image.pixels[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // The window's alpha is whatever blending left; a screenshot is opaque.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

}  // namespace engine::backend
