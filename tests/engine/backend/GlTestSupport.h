/*
 * Gives GL tests a fixture and a set of pixel measurements. SetUp finds a display, opens a hidden
 * window and builds a renderer for the API that window got; LoadScene sets the engine's screen
 * size, and Render steps the engine, draws into the off-screen target at that size and returns the
 * pixels. The free functions then turn such an image into a share, a count or a mean that a test
 * can compare with a limit. Window, renderer and target all depend on one GL context, so they are
 * built in that order and released in reverse.
 */
#pragma once
// GL test fixture: a hidden window with a real context (skipped with the reason when no display
// can be had), an engine with a scene, rendering into an off-screen target and reading it back;
// plus small pixel helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/core/Core.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/math/Rect.h"
#include "engine/render/Material.h"
#include "engine/ui/Sprite.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/support/Fixtures.h"

namespace gltest {

using engine::backend::RgbaImage;

struct Rgb {
    int r, g, b;
};

// Flips the row, since the image keeps its top row first: in a 960-pixel-high image, yFromBottom 0
// reads row 959. Coordinates are not clamped, so callers must stay inside the image.
inline Rgb PixelAt(const RgbaImage& img, int x, int yFromBottom) {
    const uint8_t* p = img.At(x, img.height - 1 - yFromBottom);
    return Rgb{p[0], p[1], p[2]};
}

// The largest single-channel difference, not a sum: (10, 20, 30) against (12, 50, 30) gives 30.
inline int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// The string must parse as a colour, because the result is dereferenced without a check.
inline Rgb Hex(const char* hex) {
    engine::Color c = *engine::Color::FromHex(hex);
    return Rgb{static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
               static_cast<int>(std::lround(c.b * 255))};
}

// Hue in degrees [0, 360) and saturation [0, 1].
inline void HueSat(Rgb c, float& hue, float& sat) {
    float h, s, v;
    engine::Color::RGBToHSV(engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f), h, s, v);
    hue = h * 360.0f;
    sat = s;
}

// Fraction of the pixels in a screen rectangle (pixels, origin bottom-left) that pass `test`.
inline float Fraction(const RgbaImage& img, engine::Rect r, const std::function<bool(Rgb)>& test) {
    // Clamped to the image, with fractions cut off and the upper edges excluded: a rectangle from
    // 240 to 300 covers columns 240 to 299.
    const int x0 = std::max(0, static_cast<int>(r.xMin())), x1 = std::min(img.width, static_cast<int>(r.xMax()));
    const int y0 = std::max(0, static_cast<int>(r.yMin())), y1 = std::min(img.height, static_cast<int>(r.yMax()));
    int hit = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            if (test(PixelAt(img, x, y))) ++hit;
    // A rectangle with no pixels gives 0, which fails a "more than" check but passes a "less than"
    // one.
    return all ? static_cast<float>(hit) / static_cast<float>(all) : 0.0f;
}

// The loop takes its size from `a`, so `b` must be at least as large. A difference equal to the
// threshold does not count.
inline int CountDifferent(const RgbaImage& a, const RgbaImage& b, int threshold) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (Distance(PixelAt(a, x, y), PixelAt(b, x, y)) > threshold) ++n;
    return n;
}

// Averages over bytes, alpha included, on a scale of 0 to 255. Both images must have the same size
// and must not be empty.
inline double MeanAbsDifference(const RgbaImage& a, const RgbaImage& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}

// #ff4fa3 passes with a hue near 331 and a saturation near 0.69. The floor on red keeps out dark
// pixels, whose hue is unreliable.
inline bool IsPink(Rgb c) {
    float h, s;
    HueSat(c, h, s);
    return s > 0.3f && h > 300.0f && h < 350.0f && c.r > 90;
}

class GlTest : public testsupport::EngineTest {
protected:
    // Opens the context; derived fixtures may ask for ES.
    virtual bool WantGles() const { return false; }

    void SetUp() override {
        std::string why;
        // GTEST_SKIP returns from this function only, so a derived SetUp must test IsSkipped()
        // before it goes on.
        if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display for GL tests: " << why;
        engine::Resources::SetRoot(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::LoadProjectSettings(engine::Resources::Root());
        engine::backend::WindowConfig config;
        // The window's size does not limit the images, which are drawn into the off-screen target.
        config.width = 64;
        config.height = 64;
        config.hidden = true;
        config.vsync = false;
        config.gles = WantGles();
        std::string error;
        window = std::make_unique<engine::backend::SdlWindow>();
        ASSERT_TRUE(window->Open(config, error)) << error;
        frame = std::make_unique<engine::backend::GlFrame>(window->Api());
        ASSERT_TRUE(frame->Init(error)) << error;
        target = std::make_unique<engine::backend::GlOffscreenTarget>();
    }
    void TearDown() override {
        // Target and renderer go while the window's context still exists. After a skipped SetUp
        // the pointers are null and the resets do nothing.
        target.reset();
        frame.reset();
        window.reset();
        engine::Material::ClearCache();
        engine::DataLoader::ClearCache();
    }

    void LoadScene(const std::string& name, int width, int height) {
        engine.screen.width = width;
        engine.screen.height = height;
        engine::DataLoader::InstallSceneResolver(engine);
        engine.LoadSceneNow(name);
    }

    // Steps one frame (visibility, layout) and draws it at the engine's screen size.
    RgbaImage Render(int steps = 1) {
        Frames(steps);
        const int w = engine.screen.width, h = engine.screen.height;
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(target->Resize(w, h));
        frame->Render(engine, target->Framebuffer(), w, h);
        return engine::backend::GlFrame::ReadPixels(target->Framebuffer(), w, h);
    }

    // Matches the first path part against root objects and hands the rest to Transform::Find:
    // "Canvas/Title" looks for "Title" under a root named "Canvas". If that root lacks the child,
    // the search goes on to later roots of the same name. Returns null when nothing matches.
    engine::GameObject* Find(const std::string& path) {
        for (engine::GameObject* o : engine.AllObjects()) {
            if (o->transform().parent()) continue;
            const auto slash = path.find('/');
            if (o->name != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return o;
            if (engine::Transform* t = o->transform().Find(path.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    // Declared in the order of dependence: members are destroyed in reverse, so the window
    // outlives the other two even without TearDown.
    std::unique_ptr<engine::backend::SdlWindow> window;
    std::unique_ptr<engine::backend::GlFrame> frame;
    std::unique_ptr<engine::backend::GlOffscreenTarget> target;
};

}  // namespace gltest
