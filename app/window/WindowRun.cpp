#include "app/window/WindowRun.h"

#include <chrono>
#include <memory>
#include <thread>

#include "app/window/AdOverlay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/audio/OpenAlBackend.h"
#include "engine/backend/device/SdlDevice.h"
#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/core/Debug.h"
#include "engine/device/Application.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/device/Vibrator.h"
#include "engine/ui/EventSystem.h"
#include "game/common/Console.h"
#include "game/common/Loc.h"
#include "game/profile/SaveNotice.h"
#include "harness/Session.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// The window's device services and sound, installed for the run and taken back afterwards (the
// process may go on headless, as tests do).
class WindowServices {
public:
    explicit WindowServices(engine::Engine& e) : engine(e) {
        engine::Application::SetUrlOpener(std::make_unique<engine::backend::SdlUrlOpener>());
        engine::Vibrator::SetBackend(std::make_unique<engine::backend::SdlRumbleVibrator>());
        engine::TouchScreenKeyboard::SetBackend(std::make_unique<engine::backend::SdlKeyboardBackend>());
        engine::AudioSystem::SetBackendFactory([] { return std::make_unique<engine::backend::OpenAlBackend>(); });
        // A system made before the window (set-up code that played a sound) switches now.
        if (auto* audio = engine.FindService<engine::AudioSystem>()) audio->SetBackend(std::make_unique<engine::backend::OpenAlBackend>());
    }
    ~WindowServices() {
        if (auto* audio = engine.FindService<engine::AudioSystem>()) audio->SetBackend(nullptr);
        engine::AudioSystem::SetBackendFactory(nullptr);
        engine::TouchScreenKeyboard::SetBackend(nullptr);
        engine::Vibrator::SetBackend(nullptr);
        engine::Application::SetUrlOpener(nullptr);
    }
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    engine::Engine& engine;
};

}  // namespace

bool WindowAvailable(std::string* reason) { return engine::backend::SdlWindow::DisplayAvailable(reason); }

std::vector<std::string> WindowLocales() {
    std::vector<std::string> locales = engine::backend::SdlWindow::PreferredLocales();
    for (std::string& l : Halvane::Localization::SupportedLangs::EnvironmentLocales()) locales.push_back(std::move(l));
    return locales;
}

WindowResult RunWindow(harness::Session& app, const WindowOptions& options) {
    WindowResult result;
    std::string reason;
    if (!WindowAvailable(&reason)) {
        result.noDisplay = true;
        result.message = reason;
        return result;
    }
    engine::Engine& e = app.Engine();
    result.scene = options.scene.empty() ? app.Options().scene : options.scene;
    if (result.scene.empty()) {
        result.status = 1;
        result.message = "window: no start scene given";
        return result;
    }

    engine::backend::WindowConfig config;
    config.width = options.width > 0 ? options.width : 1280;
    config.height = options.height > 0 ? options.height : 720;
    config.gles = options.gles;
    config.fullscreen = options.fullscreen;
    config.vsync = options.vsync;
    config.hidden = options.hidden;
    engine::backend::SdlWindow window;
    std::string error;
    if (!window.Open(config, error)) {
        result.status = 1;
        result.message = error;
        return result;
    }
    result.context = window.ContextDescription();
    engine::backend::GlFrame frame(window.Api());
    if (!frame.Init(error)) {
        result.status = 1;
        result.message = "window: " + error;
        return result;
    }
    WindowServices services(e);

    auto syncScreen = [&] {
        e.screen.width = window.DrawableWidth();
        e.screen.height = window.DrawableHeight();
        e.screen.dpi = window.Dpi();
        e.screen.fullScreen = window.IsFullscreen();
    };
    syncScreen();
    // The demo mode steers with a pointer of its own: a real mouse moving over the window must
    // not move it (a real click or key still reaches the game).
    window.InputTranslator().SetHoverIgnored(app.Options().autopilot);
    // The ad network's overlay and the console window are part of every window session.
    AdOverlayView::Install(e);
    Zelvo::Console::CheckInitialization();
    // Saving trouble is told in the game too, not only on stderr.
    Zelvo::SaveNotice::Install(e);
    app.PrepareStartScene(result.scene);
    // The texts before the first scene, so that its loading screen is in the player's language.
    Loc::LoadData();
    e.LoadSceneNow(result.scene);
    result.scene = e.ActiveScene().name;

    const uint64_t target = options.frames > 0 ? options.frames
                          : options.screenshot.empty() ? 0 : WindowOptions::kScreenshotFrames;
    // Screenshots are drawn off screen and shown from there: a window's own buffer may not hold
    // its pixels where the window is covered or hidden.
    engine::backend::GlOffscreenTarget offscreen;
    const bool viaOffscreen = !options.screenshot.empty();
    const auto frameBudget = options.frameCap > 0 ? std::chrono::duration<double>(1.0 / options.frameCap)
                                                  : std::chrono::duration<double>(0);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool first = true;
    while (true) {
        const Clock::time_point frameStart = Clock::now();
        // While the interface has buttons to focus (an open window), the steering keys move
        // the focus, not the joystick.
        engine::EventSystem* events = e.FindService<engine::EventSystem>();
        window.InputTranslator().SetSteeringBlocked(events && events->HasNavigationTargets());
        if (options.beforeFrame && !options.beforeFrame(e, result.frames)) break;
        if (!window.PumpEvents(e.input)) break;
        syncScreen();
        const int w = window.DrawableWidth(), h = window.DrawableHeight();
        const double dt = options.fixedDt > 0 ? options.fixedDt
                        : first          ? 1.0 / 60.0
                                         : std::chrono::duration<double>(frameStart - last).count();
        first = false;
        last = frameStart;
        StepUnderAd(e, dt);

        const bool shotFrame = viaOffscreen && result.frames + 1 == target;
        const bool draw = options.drawEvery <= 1 || shotFrame || result.frames % options.drawEvery == 0;
        if (!draw) {
            // Tests only: the game ran this frame; nothing is drawn or shown.
        } else if (viaOffscreen && offscreen.Resize(w, h)) {
            frame.Render(e, offscreen.Framebuffer(), w, h);
            engine::backend::GlFrame::Blit(offscreen.Framebuffer(), 0, w, h);
        } else {
            frame.Render(e, 0, w, h);
        }
        ++result.frames;
        if (draw) ++result.drawnFrames;
        if (viaOffscreen && result.frames == target) {
            engine::backend::RgbaImage image = engine::backend::GlFrame::ReadPixels(offscreen.Framebuffer(), w, h);
            if (!engine::backend::WritePng(options.screenshot, image, error)) {
                result.status = 1;
                result.message = error;
            } else {
                engine::Debug::Log("screenshot: " + options.screenshot + " (" + std::to_string(w) + "x" +
                                   std::to_string(h) + ", frame " + std::to_string(result.frames) + ")");
            }
        }
        if (draw) window.SwapBuffers();
        if (target > 0 && result.frames >= target) break;
        if (harness::StopSignal() != 0) break;  // the frame is done: the caller saves and exits
        if (frameBudget.count() > 0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(frameBudget));
    }
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace app
