#pragma once
// Window mode: the game in an SDL2 window with OpenGL and OpenAL, its frames driven by the real
// clock. The headless path stays in harness::Session::RunHeadless; both run the same engine and game.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace harness {
class Session;
}

namespace app {

struct WindowOptions {
    bool gles = false;        // --gles: an OpenGL ES 3.0 context (phones always use one)
    bool fullscreen = false;  // --fullscreen (F11 / Alt+Enter toggles while running)
    bool vsync = true;        // --no-vsync turns it off
    int frameCap = 0;         // --frame-cap N: at most N frames per second; 0: no cap
    std::string screenshot;   // --screenshot FILE: write a PNG of the last frame, then exit
    uint64_t frames = 0;      // --frames N: run N frames, then exit; 0: until the window closes
                              // (with --screenshot and no --frames: kScreenshotFrames)
    int width = 0;            // --width / --height: window size in points; 0: 1280 x 720
    int height = 0;
    std::string scene;        // the first scene, as the headless run would load it
    bool hidden = false;      // no visible window (tests)
    // Tests: > 0 steps every frame by this many seconds instead of the clock's time; called
    // before each frame's events are read (events pushed then are that frame's), false ends the run.
    double fixedDt = 0;
    std::function<bool(engine::Engine&, uint64_t frame)> beforeFrame;
    // Tests on a software renderer: > 1 draws (and shows) only every n-th frame and the
    // screenshot's; events and the game still run every frame.
    int drawEvery = 1;

    static constexpr uint64_t kScreenshotFrames = 30;
};

struct WindowResult {
    int status = 0;           // exit status: 0 fine, 1 failed (`message` says why)
    bool noDisplay = false;   // nothing was run: there is no display (`message` says so)
    uint64_t frames = 0;
    uint64_t drawnFrames = 0;
    double wallSeconds = 0;
    std::string scene;
    std::string message;
    std::string context;      // the GL context used, e.g. "OpenGL ES 3.2 Mesa ... / llvmpipe"
};

// Whether a window can be opened here; false with `reason` (one line) when there is no display.
bool WindowAvailable(std::string* reason);
// The system's preferred locales for a window run: the platform's list (through SDL), then the
// environment's message locale.
std::vector<std::string> WindowLocales();

// Opens the window and runs the game in it until the window closes or the frame count is
// reached. Every window session has the ad network's overlay (AdOverlay.h) and the console
// window (backquote or four fingers); while the interface has buttons to focus, the steering
// keys move the keyboard focus instead of the joystick. With --autopilot the demo mode plays
// (Session::PrepareStartScene). `app` must be set up (Session::Setup). Without a display it returns at once with
// noDisplay set, so the caller can say so and run headless instead.
WindowResult RunWindow(harness::Session& app, const WindowOptions& options);

}  // namespace app
