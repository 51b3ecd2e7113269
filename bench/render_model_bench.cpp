// The rendering model's per-frame costs: the visibility pass over a city of 5,000 renderers
// seen by one battle camera, and the particle simulation of a battle's effects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// The engine owns the objects; renderers and camera only point into it, so they are valid as long
// as the City is.
struct City {
    Engine engine;
    std::vector<MeshRenderer*> renderers;
    Camera* camera = nullptr;

    explicit City(int count) {
        engine.screen.width = 1080;
        engine.screen.height = 1920;
        auto box = Mesh::Shared(PrimitiveType::Box);
        auto material = std::make_shared<Material>("Lit");
        // A square grid of boxes 4 units apart, of varied heights, around the origin.
        int side = 1;
        while (side * side < count) ++side;
        // For 5000 boxes side is 71, since 70 squared is only 4900. Columns then run from -35 to
        // 35, which puts x between -140 and 140.
        for (int i = 0; i < count; ++i) {
            GameObject* o = engine.CreateGameObject("Building");
            float x = static_cast<float>(i % side - side / 2) * 4.0f;
            float z = static_cast<float>(i / side - side / 2) * 4.0f;
            // The remainder cycles through 0, 2, 4, 1, 3, so neighbours along a row get heights 1,
            // 3, 5, 2, 4 without any random numbers.
            float h = 1.0f + static_cast<float>((i * 7) % 5);
            // Raising the centre by half the height keeps the base of a centred unit box at y = 0
            // whatever its scale.
            o->transform().SetPosition(Vector3(x, h * 0.5f, z));
            o->transform().SetLocalScale(Vector3(3, h, 3));
            o->AddComponent<MeshFilter>()->mesh = box;
            auto* r = o->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(material);
            renderers.push_back(r);
        }
        // The battle camera: steeply down on the player at the centre, far clip fitted.
        GameObject* c = engine.CreateGameObject("Camera");
        c->tag = "MainCamera";
        c->transform().SetPosition(Vector3(0, 30, -20));
        c->transform().SetEulerAngles(Vector3(58, 0, 0));
        camera = c->AddComponent<Camera>();
        camera->fieldOfView = 45;
        camera->farClipPlane = 80;
        // One pass runs here, before any timing, so that first-time work on the new renderers
        // stays out of the measured loop.
        engine.Service<RenderWorld>().UpdateVisibility();
    }
};

void BM_VisibilityPass5000Static(benchmark::State& state) {
    City city(5000);
    RenderWorld& world = city.engine.Service<RenderWorld>();
    for (auto _ : state) {
        world.UpdateVisibility();
        // Nothing else in the loop uses the visible list, so this keeps the compiler from treating
        // the result as unused.
        benchmark::DoNotOptimize(city.camera->visibleRenderers().data());
    }
    state.counters["renderers"] = static_cast<double>(world.Renderers().size());
    state.counters["visible"] = static_cast<double>(city.camera->visibleRenderers().size());
}
BENCHMARK(BM_VisibilityPass5000Static)->Unit(benchmark::kMicrosecond);

// A tenth of the city moves each frame (traffic, food being eaten): their bounds are rebuilt.
void BM_VisibilityPass5000With500Moving(benchmark::State& state) {
    City city(5000);
    RenderWorld& world = city.engine.Service<RenderWorld>();
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        // Every tenth renderer gives 500 of the 5000. Setting their positions happens inside the
        // timed loop, so its cost is part of the result along with the pass itself.
        for (size_t i = 0; i < city.renderers.size(); i += 10) {
            Transform& tr = city.renderers[i]->transform();
            Vector3 p = tr.position();
            // Subtracting the whole part of t leaves its fraction, so the shift is at least 0 and
            // below 0.1 units: t = 1.3 moves a box by 0.03.
            tr.SetPosition(Vector3(p.x, p.y, p.z + (t - static_cast<float>(static_cast<int>(t))) * 0.1f));
        }
        world.UpdateVisibility();
        benchmark::DoNotOptimize(city.camera->visibleRenderers().data());
    }
    state.counters["visible"] = static_cast<double>(city.camera->visibleRenderers().size());
}
BENCHMARK(BM_VisibilityPass5000With500Moving)->Unit(benchmark::kMicrosecond);

// Twenty slimes' trails plus a level-up burst and a death splash going on.
void BM_ParticleSimulationBattle(benchmark::State& state) {
    Engine engine;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 22; ++i) {
        GameObject* o = engine.CreateGameObject("Fx");
        // The object stays inactive until its particle system is fully configured, so that it
        // starts with these settings and not with the defaults.
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        o->AddComponent<ParticleSystemRenderer>();
        ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
        ps->main.startLifetime = MinMaxValue(0.5f, 1.0f);
        ps->main.startSpeed = MinMaxValue(0.5f, 2.0f);
        ps->main.maxParticles = 64;
        ps->main.gravityModifier = 0.5f;
        // The first 20 systems are the trails. At 40 particles a second living 0.5 to 1 second,
        // each holds roughly 30 at a time, which is below the cap of 64.
        ps->emission.rateOverTime = i < 20 ? 40.0f : 0.0f;
        // The last two systems emit only bursts. Looping every 0.5 seconds keeps them busy for the
        // whole run, and as particles live up to 1 second, about two bursts of 32 overlap, just
        // filling the cap of 64.
        if (i >= 20) {
            ps->main.loop = true;
            ps->main.duration = 0.5f;
            ps->emission.bursts = {{0.0f, 32}};
        }
        ps->shape.shapeType = ParticleSystemShapeType::Sphere;
        ps->shape.radius = 0.3f;
        o->SetActive(true);
        systems.push_back(ps);
    }
    RenderWorld& world = engine.Service<RenderWorld>();
    // Two simulated seconds pass before timing starts. That is twice the longest particle life, so
    // the number of live particles has levelled off by then.
    for (int i = 0; i < 120; ++i) world.SimulateParticles(1.0f / 60.0f);
    int live = 0;
    for (auto _ : state) {
        world.SimulateParticles(1.0f / 60.0f);
        // Reset on each iteration so that the counter reports the particles alive after the last
        // step, not a sum over all steps. The counting itself is inside the timed loop.
        live = 0;
        for (auto* ps : systems) live += ps->particleCount();
        benchmark::DoNotOptimize(live);
    }
    state.counters["particles"] = live;
}
BENCHMARK(BM_ParticleSimulationBattle)->Unit(benchmark::kMicrosecond);

}  // namespace
