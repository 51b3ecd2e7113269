#pragma once
// One drawn frame: the 3D image at the render scale (drawn at its own resolution and stretched
// to the screen when the scale is not 1), then the interface at full resolution. Also reading
// the result back (screenshots, tests) and off-screen targets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/GlShaders.h"
#include "engine/backend/gl/GlUiRenderer.h"

namespace engine {
class Engine;
}

namespace engine::backend {

// RGBA, 8 bits per channel, row 0 at the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // Pixel (x, y) with y counted from the top; four bytes.
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Writes a PNG. False with `error` naming the file when it cannot be written.
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);

// A framebuffer with a colour and a depth attachment, for drawing without a window.
class GlOffscreenTarget {
public:
    GlOffscreenTarget() = default;
    ~GlOffscreenTarget();
    GlOffscreenTarget(const GlOffscreenTarget&) = delete;
    GlOffscreenTarget& operator=(const GlOffscreenTarget&) = delete;

    // (Re)creates the attachments at the size; false when the driver refuses it.
    bool Resize(int width, int height);
    unsigned Framebuffer() const { return fbo; }
    int Width() const { return w; }
    int Height() const { return h; }

private:
    void Release();
    unsigned fbo = 0, colour = 0, depth = 0;
    int w = 0, h = 0;
};

class GlFrame {
public:
    explicit GlFrame(GlApi api);
    ~GlFrame();
    GlFrame(const GlFrame&) = delete;
    GlFrame& operator=(const GlFrame&) = delete;

    // Compiles every shader and opens the fonts (context current). False with `error`.
    bool Init(std::string& error, const std::string& fontDir = kDefaultFontDir);

    // Draws the engine's frame into `framebuffer` (0: the window), width x height being the
    // screen in pixels (engine.screen should say the same, so cameras and canvases agree).
    void Render(Engine& engine, unsigned framebuffer, int width, int height);
    const GlFrameStats& Stats() const { return stats; }

    // Reads the colour of a framebuffer (0: the window's back buffer) back into memory.
    static RgbaImage ReadPixels(unsigned framebuffer, int width, int height);

    // The GL's error flag (0 when every call so far was valid); reading clears it.
    static unsigned TakeError();
    // Waits until the GL has finished every command so far (timing).
    static void Finish();
    // Copies the colour of one framebuffer to another of the same size (0: the window).
    static void Blit(unsigned from, unsigned to, int width, int height);

    GlRenderer& Scene() { return scene; }
    GlUiRenderer& Interface() { return ui; }
    GlApi Api() const { return api; }

private:
    GlApi api;
    GlRenderer scene;
    GlUiRenderer ui;
    GlOffscreenTarget scaled;  // the 3D image when the render scale is not 1
    GlFrameStats stats;
};

}  // namespace engine::backend
