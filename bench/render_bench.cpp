// The GL renderer drawing a city of 5,000 boxes (five pastel colours, one material each, so
// nothing is shared but the mesh) seen whole from the battle camera's angle, with the sun's
// shadows on or off (and the shadow map's size), at landscape and portrait window sizes, through whatever GL is here
// (Mesa's software rasteriser on a build machine). Reports frames per second and draw calls.
// Skipped when no display can be had.
//
// BM_RenderBattle: a full Classic battle in the generated NewYork (the player on the autopilot,
// the bots, the traffic, the interface), 10 s into the round, each iteration one frame of the
// battle stepped and drawn: frames per second and draw calls at landscape and portrait sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "harness/Session.h"
#include "bench/RenderCityScene.h"
#include "app/window/AdOverlay.h"
#include "engine/data/Resources.h"
#include "harness/battle/Autopilot.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/TimeCounter.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"
#include "game/services/Metrics.h"

#include "engine/backend/gl/GlFrame.h"
#include "engine/backend/window/SdlWindow.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "tests/engine/backend/VirtualDisplay.h"

using namespace engine;

namespace {

// One hidden window and renderer for every run of the benchmark.
struct GlContext {
    std::unique_ptr<backend::SdlWindow> window;
    std::unique_ptr<backend::GlFrame> frame;
    std::string error;

    static GlContext& Get() {
        static GlContext c;
        return c;
    }

private:
    GlContext() {
        if (!glsupport::EnsureDisplay(error)) {
            error = "no display: " + error;
            return;
        }
        backend::WindowConfig config;
        config.width = config.height = 64;
        config.hidden = true;
        config.vsync = false;
        window = std::make_unique<backend::SdlWindow>();
        if (!window->Open(config, error)) {
            window.reset();
            return;
        }
        frame = std::make_unique<backend::GlFrame>(window->Api());
        if (!frame->Init(error)) frame.reset();
    }
};

using City = benchscene::RenderCity;

// Frames per second and the last frame's draw figures, labelled with the GL context.
void ReportFrame(benchmark::State& state, const GlContext& gl) {
    const backend::GlFrameStats& stats = gl.frame->Stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shadow_draw_calls"] = stats.shadowDrawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["shadow_casters"] = stats.shadowCasters;
    state.counters["merged_cells"] = stats.mergedCells;
    state.counters["shadow_redraws"] = stats.staticShadowRedraws;
    state.SetLabel(gl.window->ContextDescription());
}

// Draws the timed frames and reports them. The last frame's calls depend on how many frames
// the run took, so the most and the mean over all timed frames are reported too.
template <class F>
void RunFrames(benchmark::State& state, const GlContext& gl, const F& drawFrame) {
    double calls = 0, shadowCalls = 0, most = 0, mostShadow = 0, frames = 0;
    for (auto _ : state) {
        drawFrame();
        const backend::GlFrameStats& stats = gl.frame->Stats();
        calls += stats.drawCalls;
        shadowCalls += stats.shadowDrawCalls;
        most = std::max(most, static_cast<double>(stats.drawCalls));
        mostShadow = std::max(mostShadow, static_cast<double>(stats.shadowDrawCalls));
        ++frames;
    }
    ReportFrame(state, gl);
    if (frames == 0) return;
    state.counters["draw_calls_max"] = most;
    state.counters["draw_calls_mean"] = calls / frames;
    state.counters["shadow_calls_max"] = mostShadow;
    state.counters["shadow_calls_mean"] = shadowCalls / frames;
}

void BM_RenderCity(benchmark::State& state) {
    GlContext& gl = GlContext::Get();
    if (!gl.frame) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    City city(width, height, 5000);
    city.sun->shadows = state.range(2) ? LightShadows::Soft : LightShadows::None;
    gl.frame->Scene().shadowMapSize = static_cast<int>(state.range(3));
    backend::GlOffscreenTarget target;
    if (!target.Resize(width, height)) {
        state.SkipWithError("the GL refused an off-screen target of that size");
        return;
    }
    auto drawFrame = [&] {
        city.engine.Step(1.0 / 60.0);
        gl.frame->Render(city.engine, target.Framebuffer(), width, height);
        backend::GlFrame::Finish();
    };
    drawFrame();  // meshes uploaded, shaders warm
    RunFrames(state, gl, drawFrame);
}

BENCHMARK(BM_RenderCity)
    ->ArgNames({"w", "h", "shadows", "map"})
    ->Args({1280, 720, 1, 2048})
    ->Args({720, 1280, 1, 2048})
    ->Args({1280, 720, 1, 1024})
    ->Args({720, 1280, 1, 1024})
    ->Args({1280, 720, 0, 2048})
    ->Args({720, 1280, 0, 2048})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The battle as the window runs it, with its profile in a throwaway folder.
struct Battle {
    std::filesystem::path folder;
    std::unique_ptr<harness::Session> application;
    std::shared_ptr<harness::Autopilot> pilot;
    std::string error;

    Battle(int width, int height) {
        char pattern[] = "/tmp/gloopolis-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        harness::SessionOptions o;
        o.dataDir = (folder / "profile").string();
        o.dataRoot = GLOOPOLIS_SOURCE_DATA_DIR;
        o.seed = 11;
        o.seedGiven = true;
        o.online = true;
        o.quiet = true;
        application = std::make_unique<harness::Session>(o);
        application->Setup();
        Engine& e = application->Engine();
        e.screen.width = width;
        e.screen.height = height;
        app::AdOverlayView::Install(e);
        Zelvo::AdMediation::Instance().EnsureInit();
        for (int i = 0; i < 600 && !Zelvo::AdMediation::Instance().InitComlite(); ++i) Step();
        for (int i = 0; i < 120; ++i) Step();
        Zelvo::Metrics::Instance().EnsureInit();
        Persistent::PlayerData().SetPlayMode(GameSettings::GameMode::Classic);
        Persistent::PlayerData().lastLoadedLevel = 1;
        Persistent::PlayerData().AvatarID = 1;  // the first avatar, as a fresh profile gets it
        if (!Persistent::PlayerData().avatarReceived) Persistent::PlayerData().avatarReceived.emplace();
        Persistent::PlayerData().avatarReceived->push_back(1);
        harness::Autopilot::Settings settings;
        settings.seed = 11;
        pilot = std::make_shared<harness::Autopilot>(e, settings);
        harness::Autopilot* raw = pilot.get();
        e.inputFeeder = [raw](InputState& state, uint64_t frame) { raw->Feed(state, frame); };
        e.LoadSceneNow("NewYork");
        for (int i = 0; i < 60 * 30; ++i) {
            Step();
            auto* entry = FindObjectOfType<EntryPointGame>();
            if (entry && entry->round && entry->round->timeCounter && entry->round->timeCounter->CurTime() >= 10) return;
        }
        error = "the round did not reach 10 s";
    }
    ~Battle() {
        application.reset();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    void Step() { app::StepUnderAd(application->Engine(), 1.0 / 60.0); }
};

void BM_RenderBattle(benchmark::State& state) {
    GlContext& gl = GlContext::Get();
    if (!gl.frame) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Battle battle(width, height);
    if (!battle.error.empty()) {
        state.SkipWithError(battle.error.c_str());
        return;
    }
    backend::GlOffscreenTarget target;
    if (!target.Resize(width, height)) {
        state.SkipWithError("the GL refused an off-screen target of that size");
        return;
    }
    auto drawFrame = [&] {
        battle.Step();
        gl.frame->Render(battle.application->Engine(), target.Framebuffer(), width, height);
        backend::GlFrame::Finish();
    };
    // Meshes uploaded, shaders warm, and the still renderers merged (they join their cells after
    // 30 drawn frames; in the game the round's first 10 s were drawn).
    for (int i = 0; i < 40; ++i) drawFrame();
    RunFrames(state, gl, drawFrame);
}

BENCHMARK(BM_RenderBattle)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
