// Window mode end to end: RunWindow with --screenshot/--frames writes a PNG of the scene; a
// machine without a display is told so instead of running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "harness/Session.h"
#include "app/window/WindowRun.h"
#include "engine/data/Resources.h"
#include "tests/engine/backend/GlTestSupport.h"

namespace {

using namespace gltest;

// Sets (or clears) an environment variable for the scope.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name has to outlive this object, as a string
    // literal does. The old value is copied, because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : key(name) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set at all, which differs from set but
        // empty, so it is removed again rather than set to an empty string.
        if (previous) setenv(key, previous->c_str(), 1);
        else unsetenv(key);
    }

private:
    const char* key;
    std::optional<std::string> previous;
};

harness::SessionOptions Options(const testsupport::TempDir& dir) {
    harness::SessionOptions o;
    o.dataDir = (dir.path() / "profile").string();
    o.seed = 7;
    o.seedGiven = true;
    o.scene = "test/RenderTest";
    return o;
}

TEST(WindowRun, ScreenshotAfterNFramesShowsTheScene) {
    std::string why;
    // This may start a virtual server and set DISPLAY for the whole process, so it has to come
    // before the window is opened.
    if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display: " << why;
    engine::Resources::SetRoot(GLOOPOLIS_SOURCE_DATA_DIR);
    // Declared before the session, the folder is destroyed after it, so the profile inside stays
    // there as long as the session lives.
    testsupport::TempDir dir;
    harness::Session app(Options(dir));
    app.Setup();
    app::WindowOptions w;
    w.width = 270;
    w.height = 480;
    w.frames = 5;
    w.hidden = true;
    w.vsync = false;
    w.screenshot = (dir.path() / "shot.png").string();
    w.scene = "test/RenderTest";
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_FALSE(r.noDisplay);
    EXPECT_EQ(r.frames, 5u);
    EXPECT_EQ(app.Engine().time.frameCount, 5u) << "one engine frame per drawn frame";
    EXPECT_EQ(r.scene, "RenderTest");
    EXPECT_FALSE(r.context.empty());

    int width = 0, height = 0, channels = 0;
    // The last argument forces four channels per pixel whatever the file holds, which the size of
    // width * height * 4 below relies on; channels receives the file's own count.
    unsigned char* data = stbi_load(w.screenshot.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(data, nullptr) << "no PNG at " << w.screenshot;
    RgbaImage img;
    img.width = width;
    img.height = height;
    img.pixels.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    EXPECT_EQ(width, 270);
    EXPECT_EQ(height, 480);
    // Here y counts upwards: 480 - 3 = 477 is close to the top edge. The distance of 10 allows for
    // small differences in colour between renderers.
    EXPECT_LE(Distance(PixelAt(img, 3, height - 3), Hex("#a8d1f0")), 10) << "sky at the top";
    EXPECT_TRUE(IsPink(PixelAt(img, width / 2, height / 2))) << "the slime in the middle";
}

TEST(WindowRun, FrameCapPacesTheFrames) {
    std::string why;
    if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display: " << why;
    engine::Resources::SetRoot(GLOOPOLIS_SOURCE_DATA_DIR);
    testsupport::TempDir dir;
    harness::Session app(Options(dir));
    app.Setup();
    app::WindowOptions w;
    w.width = 160;
    w.height = 160;
    w.frames = 7;
    w.frameCap = 30;
    w.hidden = true;
    w.vsync = false;
    w.scene = "test/RenderTest";
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    // Seven frames have six gaps between them: 6 / 30 = 0.2 s, less 0.01 s of tolerance. There is
    // no upper bound, as a slow machine may take longer.
    EXPECT_GE(r.wallSeconds, 6.0 / 30.0 - 0.01) << "7 frames at 30 per second take at least 6 intervals";
    // The engine's time follows the real clock (never ahead of it; a slow frame is clamped).
    EXPECT_GT(app.Engine().time.unscaledTime, 0.0);
    EXPECT_LE(app.Engine().time.unscaledTime, r.wallSeconds + 0.05);
}

TEST(WindowRun, NoDisplayIsReportedInsteadOfRun) {
    ScopedEnv display("DISPLAY", ":31999");  // nothing listens there
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    // EnsureDisplay may have left this set to the off-screen driver in an earlier test, and that
    // driver opens windows without a display, so it has to be cleared here.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    std::string reason;
    EXPECT_FALSE(app::WindowAvailable(&reason));
    EXPECT_NE(reason.find("no display"), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";

    testsupport::TempDir dir;
    harness::Session app(Options(dir));
    app.Setup();
    app::WindowOptions w;
    w.scene = "test/RenderTest";
    const app::WindowResult r = app::RunWindow(app, w);
    EXPECT_TRUE(r.noDisplay);
    EXPECT_EQ(r.frames, 0u);
    // Both counters stay at 0: the run has to give up before the engine takes its first step.
    EXPECT_EQ(app.Engine().time.frameCount, 0u);
}

// The play command with no display: one line saying so, then one autopilot battle from the
// menu, its result in one line; the player's own data folder is left alone.
TEST(WindowRun, PlayWithoutADisplayPlaysOneAutopilotBattleFromTheMenu) {
    ScopedEnv display("DISPLAY", ":31999");
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    testsupport::TempDir home;
    // The child process inherits this variable, so anything it wrote to the player's data folder
    // would land in the empty temporary one and show up in the last check.
    ScopedEnv xdg("XDG_DATA_HOME", home.path().c_str());
    const auto r = testsupport::RunProgram("gloopolis", {"--seed", "3", "--data", GLOOPOLIS_SOURCE_DATA_DIR});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // With a null character as the delimiter, getline reads across line ends to the end of the
    // output, so any further line ends up in rest.
    std::getline(lines, rest, '\0');
    EXPECT_NE(first.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(first.find("headless"), std::string::npos) << first;
    // The pieces are looked for one by one because the place and level between them are left open.
    EXPECT_TRUE(second.find("in NewYork, seed 3: ") != std::string::npos && second.find("place ") != std::string::npos &&
                second.find(" of 8, level ") != std::string::npos)
        << second;
    EXPECT_TRUE(rest.empty()) << "only the two lines: " << rest;
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the demo used a scratch profile";
}

}  // namespace
