// The city's cost per frame, on the real battle cities loaded from their scene files and built as
// the battle builds them (no slimes: the city alone). One iteration is one 1/60 s frame:
//   - updater: Nanny's frame and physics-step logic (every traffic unit's LogicUpdate; nothing is
//     being eaten), called by hand so its share can be timed apart;
//   - physics: the physics world's steps in that frame (0 or 1 of 0.02 s; the median frame has
//     one): the moving traffic's colliders picked up, the wake tests, trigger pairs;
//   - frame: the whole frame, both of the above plus the cars' spacing probes (routines and
//     ray casts), the pedestrians' animation and the rest of the engine frame.
// Counters give the median and 99th percentile of each in microseconds, the units, and the heap
// allocations per frame after a 4 s warm-up (the few left are the physics grid's cells growing as
// traffic first reaches them and the cars' node history growing past its first 64 nodes; after
// six minutes of traffic they are down to about one in a thousand frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/stats/CityStats.h"
#include "bench/AllocCounter.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/city/Nanny.h"
#include "game/city/traffic/Car.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Registered before the physics world (modules step in the order they were added): runs the
// updater's physics-step logic where the engine would and starts the physics clock.
struct BeforePhysics final : EngineModule {
    Nanny* nanny = nullptr;
    Clock::time_point start;
    void OnFixedStep(float) override {
        if (nanny) nanny->FixedUpdate();
        start = Clock::now();
    }
};
// Registered after it: stops the clock.
struct AfterPhysics final : EngineModule {
    BeforePhysics* before = nullptr;
    double seconds = 0;
    int steps = 0;
    void OnFixedStep(float) override {
        seconds += Seconds(before->start, Clock::now());
        ++steps;
    }
};

void CityFrame(benchmark::State& state, const char* scene) {
    LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
    Random::InitState(42);
    // The modules outlive the engine that holds them.
    BeforePhysics before;
    AfterPhysics after;
    after.before = &before;
    Engine engine;
    DataLoader::InstallSceneResolver(engine);
    engine.Service<NavMeshModule>();
    engine.AddModule(&before);
    std::unique_ptr<harness::stats::CityTrafficRun> run;
    try {
        run = std::make_unique<harness::stats::CityTrafficRun>(engine, scene);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!engine.FindService<PhysicsWorld>()) {
        state.SkipWithError("the city has no physics world");
        return;
    }
    engine.AddModule(&after);
    Nanny* nanny = run->Updater();
    nanny->SetEnabled(false);  // driven by hand below
    before.nanny = nanny;
    auto frame = [&] {
        nanny->Update();
        engine.Step(kFrame);
    };
    for (int i = 0; i < 240; ++i) frame();  // every car probing, everyone under way, buffers grown

    std::vector<double> updater, physics, whole;
    updater.reserve(static_cast<size_t>(state.max_iterations));
    physics.reserve(static_cast<size_t>(state.max_iterations));
    whole.reserve(static_cast<size_t>(state.max_iterations));
    int steps = 0;
    const uint64_t allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        after.seconds = 0;
        after.steps = 0;
        const auto t0 = Clock::now();
        nanny->Update();
        const auto t1 = Clock::now();
        engine.Step(kFrame);
        const auto t2 = Clock::now();
        updater.push_back(Seconds(t0, t1));
        physics.push_back(after.seconds);
        whole.push_back(Seconds(t0, t2));
        steps += after.steps;
        state.SetIterationTime(Seconds(t0, t2));
    }
    const uint64_t allocations = bench::AllocationCount() - allocationsBefore;
    const double frames = static_cast<double>(whole.size());
    auto stats = [&](std::vector<double>& v, const std::string& name) {
        std::sort(v.begin(), v.end());
        auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
        state.counters[name + "_median_us"] = at(0.5) * 1e6;
        state.counters[name + "_p99_us"] = at(0.99) * 1e6;
    };
    stats(updater, "updater");
    stats(physics, "physics");
    stats(whole, "frame");
    int cars = 0, held = 0;
    for (auto* u : run->Units())
        if (auto* car = dynamic_cast<Zelvo::Traffic::Car*>(u)) ++cars, held += car->speedMultipler == 0;
    state.counters["units"] = static_cast<double>(run->Units().size());
    state.counters["cars"] = cars;
    state.counters["cars_held"] = held;
    state.counters["steps_per_frame"] = steps / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    engine.RemoveModule(&after);
    engine.RemoveModule(&before);
}

}  // namespace

BENCHMARK_CAPTURE(CityFrame, NewYork, "NewYork")->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CityFrame, Village, "Village")->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
