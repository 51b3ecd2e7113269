#pragma once
// Pixel checks for screenshots of whole screens: what must be there, not exact pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/backend/GlTestSupport.h"

namespace windowtest {

using engine::backend::RgbaImage;
using gltest::Distance;
using gltest::PixelAt;
using gltest::Rgb;

inline Rgb ToRgb(const engine::Color& c) {
    return Rgb{static_cast<int>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255)),
               static_cast<int>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255)),
               static_cast<int>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255))};
}

// Distinct colours (5 bits a channel): a blank or flat image has a handful.
inline size_t DistinctColours(const RgbaImage& img) {
    std::set<int> seen;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const Rgb c = PixelAt(img, x, y);
            seen.insert(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
        }
    return seen.size();
}

// Strokes of a text in a screen rectangle: pixels of the ink colour with a strongly different
// pixel (its outline, shadow or background) within `reach` pixels. A text that is not drawn,
// or drawn as boxes of one colour, has almost none.
inline int InkPixels(const RgbaImage& img, engine::Rect r, Rgb ink, int near = 48, int contrast = 140, int reach = 3) {
    const int x0 = std::max(0, static_cast<int>(r.xMin())), x1 = std::min(img.width, static_cast<int>(r.xMax()));
    const int y0 = std::max(0, static_cast<int>(r.yMin())), y1 = std::min(img.height, static_cast<int>(r.yMax()));
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (Distance(PixelAt(img, x, y), ink) > near) continue;
            bool edge = false;
            for (int dy = -reach; dy <= reach && !edge; ++dy)
                for (int dx = -reach; dx <= reach && !edge; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= img.width || qy >= img.height) continue;
                    edge = Distance(PixelAt(img, qx, qy), ink) > contrast;
                }
            if (edge) ++count;
        }
    return count;
}

// The ink of a text element (its colour) in its own rectangle.
inline int TextInk(const RgbaImage& img, const engine::Graphic& text) {
    return InkPixels(img, text.rectTransform().GetScreenRect(), ToRgb(text.color));
}

// Writes the image when GLOOPOLIS_UI_SNAPSHOTS names a folder (to look at by eye).
inline void MaybeSave(const RgbaImage& img, const std::string& name) {
    if (const char* dir = std::getenv("GLOOPOLIS_UI_SNAPSHOTS"); dir && *dir) {
        std::string error;
        engine::backend::WritePng(std::string(dir) + "/" + name + ".png", img, error);
    }
}

// A hidden window's GL context (3.3 core or ES 3.0) rendering the engine's frame into an
// offscreen target of the screen's size, read back as an image.
class OffscreenGl {
public:
    // Empty when the context and the target are ready; otherwise what failed.
    std::string Open(bool gles, int width, int height) {
        engine::backend::WindowConfig config;
        config.width = config.height = 64;
        config.hidden = true;
        config.vsync = false;
        config.gles = gles;
        std::string error;
        window = std::make_unique<engine::backend::SdlWindow>();
        if (!window->Open(config, error)) return error;
        if (window->Api() != (gles ? engine::backend::GlApi::Gles30 : engine::backend::GlApi::Gl33))
            return "the window did not get the asked GL API";
        frame = std::make_unique<engine::backend::GlFrame>(window->Api());
        if (!frame->Init(error)) return error;
        target = std::make_unique<engine::backend::GlOffscreenTarget>();
        if (!target->Resize(width, height)) return "cannot make the offscreen target";
        return "";
    }
    void Close() {
        target.reset();
        frame.reset();
        window.reset();
    }
    // Renders the engine's current frame at its screen size; saves it as `name` when asked.
    RgbaImage Shot(engine::Engine& engine, const std::string& name) {
        const int w = engine.screen.width, h = engine.screen.height;
        EXPECT_TRUE(target->Resize(w, h));
        frame->Render(engine, target->Framebuffer(), w, h);
        RgbaImage img = engine::backend::GlFrame::ReadPixels(target->Framebuffer(), w, h);
        EXPECT_EQ(engine::backend::GlFrame::TakeError(), 0u);
        MaybeSave(img, name);
        return img;
    }

private:
    std::unique_ptr<engine::backend::SdlWindow> window;
    std::unique_ptr<engine::backend::GlFrame> frame;
    std::unique_ptr<engine::backend::GlOffscreenTarget> target;
};

}  // namespace windowtest
