// The browser build's entry point: the window session of the desktop (SDL window on the page's
// canvas, WebGL 2, OpenAL on Web Audio) with its frames driven by the browser's animation frames
// instead of a loop, and the profile in the page's local storage.
//
// The page (web/page/loader.js) is told through Module.gloopolisEvent("first-frame" | "error",
// text); gloopolis_state() answers what the page and its tests need to know of the game.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>

#include "harness/Session.h"
#include "app/Options.h"
#include "app/window/AdOverlay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/audio/OpenAlBackend.h"
#include "engine/backend/device/SdlDevice.h"
#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/web/BrowserStore.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/core/Core.h"
#include "engine/core/Debug.h"
#include "engine/data/DataError.h"
#include "engine/device/Application.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/device/Vibrator.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/EventSystem.h"
#include "game/battle/MainMenuScene.h"
#include "game/common/Console.h"
#include "game/profile/SaveNotice.h"
#include "web/src/WebState.h"

namespace {

EM_JS(void, gloopolis_page_event, (const char* kind, const char* text), {
    if (Module.gloopolisEvent) Module.gloopolisEvent(UTF8ToString(kind), UTF8ToString(text));
});

struct WebGame {
    std::unique_ptr<harness::Session> app;
    engine::backend::SdlWindow window;
    std::unique_ptr<engine::backend::GlFrame> frame;
    double lastMs = 0;
    uint64_t frames = 0;
    web::FrameCost cost;
    bool paused = false;
};

WebGame* game = nullptr;

void Fail(const std::string& message) {
    std::fprintf(stderr, "gloopolis: %s\n", message.c_str());
    gloopolis_page_event("error", message.c_str());
}

void InstallServices(engine::Engine& e) {
    engine::Application::SetUrlOpener(std::make_unique<engine::backend::SdlUrlOpener>());
    engine::Vibrator::SetBackend(std::make_unique<engine::backend::SdlRumbleVibrator>());
    engine::TouchScreenKeyboard::SetBackend(std::make_unique<engine::backend::SdlKeyboardBackend>());
    engine::AudioSystem::SetBackendFactory([] { return std::make_unique<engine::backend::OpenAlBackend>(); });
    if (auto* audio = e.FindService<engine::AudioSystem>()) audio->SetBackend(std::make_unique<engine::backend::OpenAlBackend>());
}

void Frame() {
    WebGame& g = *game;
    engine::Engine& e = g.app->Engine();
    const double now = emscripten_get_now();
    // A hidden tab gets no animation frames; the first frame after one must not jump the game
    // ahead by the whole absence. Slow frames otherwise count in full, as on the desktop.
    double dt = g.frames == 0 ? 1.0 / 60.0 : (now - g.lastMs) / 1000.0;
    if (dt > 1.0) dt = 1.0 / 60.0;
    g.lastMs = now;
    if (g.paused) return;
    try {
        engine::EventSystem* events = e.FindService<engine::EventSystem>();
        g.window.InputTranslator().SetSteeringBlocked(events && events->HasNavigationTargets());
        g.window.PumpEvents(e.input);
        e.screen.width = g.window.DrawableWidth();
        e.screen.height = g.window.DrawableHeight();
        e.screen.dpi = g.window.Dpi();
        e.screen.fullScreen = g.window.IsFullscreen();
        const double t0 = emscripten_get_now();
        app::StepUnderAd(e, dt);
        const double t1 = emscripten_get_now();
        g.frame->Render(e, 0, g.window.DrawableWidth(), g.window.DrawableHeight());
        g.cost.Add(t1 - t0, emscripten_get_now() - t1);
    } catch (const std::exception& ex) {
        emscripten_cancel_main_loop();
        Fail(ex.what());
        return;
    }
    if (++g.frames == 1) gloopolis_page_event("first-frame", e.ActiveScene().name.c_str());
}

}  // namespace

extern "C" {

// The game's state as JSON for the page and its tests (web/src/WebState.h).
EMSCRIPTEN_KEEPALIVE const char* gloopolis_state() {
    static std::string text;
    if (!game || !game->app) return "{}";
    text = web::StateJson(game->app->Engine(), game->frames, game->cost);
    return text.c_str();
}

// The page pauses the game while it is hidden or its tab is in the background.
EMSCRIPTEN_KEEPALIVE void gloopolis_set_paused(int paused) {
    if (game) game->paused = paused != 0;
}

}  // extern "C"

int main(int argc, char** argv) {
    app::AppOptions parsed;
    if (auto code = app::ParseOptions(argc, argv, parsed)) return *code;
    harness::SessionOptions& options = parsed.session;
    if (options.dataRoot.empty()) options.dataRoot = "/data";
    if (options.dataDir.empty()) options.dataDir = "/profile";
    if (options.scene.empty()) options.scene = Zelvo::MainMenuScene::sceneName;

    game = new WebGame;
    try {
        game->app = std::make_unique<harness::Session>(options);
        game->app->Setup();
        // The profile lives in the page's storage, not in the file the desktop keeps.
        if (auto store = engine::backend::OpenBrowserStore()) {
            engine::Prefs::SetStore(std::move(store));
        } else {
            engine::Debug::LogWarning("local storage is not available: the profile is kept only until the page closes");
            engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        }
        engine::Engine& e = game->app->Engine();

        engine::backend::WindowConfig config;
        config.gles = true;
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH);
        config.width = cssW > 0 ? static_cast<int>(cssW) : 1280;
        config.height = cssH > 0 ? static_cast<int>(cssH) : 720;
        std::string error;
        if (!game->window.Open(config, error)) {
            Fail(error);
            return 1;
        }
        engine::Debug::Log("web: " + game->window.ContextDescription());
        game->frame = std::make_unique<engine::backend::GlFrame>(game->window.Api());
        if (!game->frame->Init(error)) {
            Fail("window: " + error);
            return 1;
        }
        InstallServices(e);
        e.screen.width = game->window.DrawableWidth();
        e.screen.height = game->window.DrawableHeight();
        e.screen.dpi = game->window.Dpi();
        app::AdOverlayView::Install(e);
        Zelvo::Console::CheckInitialization();
        Zelvo::SaveNotice::Install(e);  // saving trouble is told in the page too
        e.LoadSceneNow(game->app->StartScene());
    } catch (const std::exception& ex) {
        Fail(ex.what());
        return 1;
    }
    // The browser calls Frame at its display's rate (requestAnimationFrame); main returns and the
    // runtime stays.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
