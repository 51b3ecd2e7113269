// One physics step of a city at rest: N resting dynamic boxes (the food) on a floor, 8 kinematic
// trigger spheres (slimes) sweeping through them and 300 kinematic capsules (traffic) driving
// down the streets between the rows. Each iteration moves the movers as the game would, then
// times the world's step alone. Reported: mean (Google Benchmark's time), median and p99 in
// microseconds, and what the step did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

constexpr float kSpacing = 2.5f;  // box pitch; the streets run between the rows
// Slime and car positions are computed from frame * kDt and the world is stepped by the same kDt,
// so the movers' speeds in units per second hold in simulated time. Change it in one place only.
constexpr float kDt = 0.02f;
constexpr int kSlimes = 8;
constexpr int kCars = 300;

class TriggerCounter : public Component {
public:
    size_t enters = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

// The engine owns every object here; the other pointers are plain views into it and must not
// outlive it. The order of use is constructor, Settle, then MoveMovers before each world step.
struct City {
    Engine engine;
    PhysicsWorld* world = nullptr;
    int side = 0;
    std::vector<Transform*> slimes, cars;
    std::vector<TriggerCounter*> counters;
    std::vector<float> carSpeed;
    int frame = 0;

    explicit City(int boxes) {
        // Rounding the root up gives a square grid with room for every box: 3000 boxes give side
        // 55 and an extent of 137.5, while 10000 give side 100 and 250.
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))));
        const float extent = side * kSpacing;
        GameObject* floor = engine.CreateGameObject("Floor");
        floor->layer = 6;
        floor->transform().SetPosition({extent / 2, -0.5f, extent / 2});
        // The floor is 1 thick and centred at y = -0.5, so its top lies at y = 0. The extra 40
        // leaves 20 units on each side, enough for cars that run 5 units past the grid.
        floor->AddComponent<BoxCollider>()->SetSize({extent + 40, 1, extent + 40});
        for (int i = 0; i < boxes; ++i) {
            GameObject* b = engine.CreateGameObject("Food");
            b->layer = 8;
            // Boxes fill the grid row by row: with side 55, box 56 is column 1 of row 1, at x =
            // 2.5 and z = 2.5.
            b->transform().SetPosition({(i % side) * kSpacing, 0.5f, (i / side) * kSpacing});
            b->AddComponent<BoxCollider>();
            b->AddComponent<Rigidbody>();
        }
        for (int i = 0; i < kSlimes; ++i) {
            GameObject* s = engine.CreateGameObject("Slime");
            s->layer = 9;
            s->transform().SetPosition(SlimeAt(i, 0));
            auto* sphere = s->AddComponent<SphereCollider>();
            sphere->SetRadius(1.5f);
            sphere->SetIsTrigger(true);
            s->AddComponent<Rigidbody>()->SetIsKinematic(true);
            counters.push_back(s->AddComponent<TriggerCounter>());
            slimes.push_back(&s->transform());
        }
        for (int i = 0; i < kCars; ++i) {
            GameObject* c = engine.CreateGameObject("Car");
            c->layer = 10;
            auto* capsule = c->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.3f);
            capsule->SetHeight(1.8f);
            capsule->SetDirection(0);
            c->AddComponent<Rigidbody>()->SetIsKinematic(true);
            // Speeds cycle through 2.0 to 5.0 in steps of 0.5. The entry must be pushed before
            // CarAt is called below, because CarAt reads carSpeed[i] even for frame 0.
            carSpeed.push_back(2.0f + (i % 7) * 0.5f);
            cars.push_back(&c->transform());
            c->transform().SetPosition(CarAt(i, 0));
        }
        world = engine.FindService<PhysicsWorld>();
    }

    // Each coordinate swings between 0.1 and 0.9 of the extent, so slimes stay inside the grid. A
    // phase of 0.785 is about an eighth of a turn, which spreads the eight slimes over the whole x
    // cycle; the differing x and z rates keep their paths from being simple lines.
    Vector3 SlimeAt(int i, int f) const {
        const float extent = side * kSpacing, t = f * kDt, phase = i * 0.785f;
        float x = extent * (0.5f + 0.4f * std::sin(0.11f * t + phase));
        float z = extent * (0.5f + 0.4f * std::sin(0.07f * t + 2 * phase));
        return {x, 0.8f, z};
    }
    Vector3 CarAt(int i, int f) const {
        const float extent = side * kSpacing;
        // There is one street fewer than there are rows, so side must be at least 2 or this
        // divides by zero.
        int lane = i % (side - 1);
        // Cars wrap round from extent + 5 to -5. With an extent of 137.5 at frame 0, car 21 starts
        // at 153.3, wraps to 5.8 and lands at x = 0.8. The half lane in z puts it midway between
        // two rows.
        float x = std::fmod(i * 7.3f + carSpeed[static_cast<size_t>(i)] * f * kDt, extent + 10) - 5;
        return {x, 0.6f, (lane + 0.5f) * kSpacing};
    }

    void MoveMovers() {
        // Frame 0 is the pose set by the constructor, so the count goes up first. Positions depend
        // on the frame alone, which makes every run follow the same paths.
        ++frame;
        for (int i = 0; i < kSlimes; ++i) slimes[static_cast<size_t>(i)]->SetPosition(SlimeAt(i, frame));
        for (int i = 0; i < kCars; ++i) cars[static_cast<size_t>(i)]->SetPosition(CarAt(i, frame));
    }

    bool Settle() {
        // At most 3000 steps, or 60 simulated seconds, are tried while the movers stand still;
        // false means some body was still awake after the last of them.
        for (int i = 0; i < 3000; ++i) {
            world->OnFixedStep(kDt);
            if (world->GetStats().awakeBodies == 0) {
                for (int k = 0; k < 20; ++k) world->OnFixedStep(kDt);  // neighbours leave Bullet
                return true;
            }
        }
        return false;
    }
};

void PhysicsStep(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)));
    if (!city.Settle()) {
        state.SkipWithError("the boxes did not come to rest");
        return;
    }
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(state.max_iterations));
    size_t mostAwake = 0, mostInBullet = 0;
    size_t events = 0;
    for (auto _ : state) {
        city.MoveMovers();
        // Only the world step sits between the two clock reads; moving the movers and reading the
        // statistics stay outside the measured time.
        auto t0 = std::chrono::steady_clock::now();
        city.world->OnFixedStep(kDt);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        samples.push_back(s);
        PhysicsWorld::Stats st = city.world->GetStats();
        mostAwake = std::max(mostAwake, st.awakeBodies);
        mostInBullet = std::max(mostInBullet, st.bulletBodies);
    }
    for (auto* c : city.counters) events += c->enters + c->exits;
    std::sort(samples.begin(), samples.end());
    // Needs sorted, non-empty samples. With 5000 of them the median is index 2500 and p99 is index
    // 4950; the clamp keeps q = 1 from reading past the end.
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
    state.counters["median_us"] = at(0.5) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
    state.counters["max_awake"] = static_cast<double>(mostAwake);
    state.counters["max_in_bullet"] = static_cast<double>(mostInBullet);
    state.counters["trigger_events_per_step"] = static_cast<double>(events) / static_cast<double>(samples.size());
    state.counters["trigger_pairs"] = static_cast<double>(city.world->GetStats().triggerPairs);
}

}  // namespace

// Manual time makes the library use the value given to SetIterationTime. The fixed 5000 iterations
// give both sizes equally many samples and 100 simulated seconds of traffic.
BENCHMARK(PhysicsStep)
    ->ArgName("boxes")
    ->Arg(3000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
