// One frame of a city's traffic: 150 pedestrians on a people grid and 60 cars on a car grid,
// built from the real templates, headless. The updater's frame logic (every unit's LogicUpdate,
// what Nanny does inside a frame) is timed on its own, then the rest of the engine frame the
// traffic causes: physics picking up ~210 moving colliders and their trigger tests, the cars'
// spacing probes (routines and ray casts), the pedestrians' walk animation and the visibility
// pass. Arg 0: no camera (every pedestrian off screen: the cheap walk); arg 1: a camera sees the
// whole city (every pedestrian animated and turning smoothly).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/city/Food.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/Pedestrian.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/city/traffic/SpawnPoint.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A grid of nodes `spacing` apart. People: every street once (they walk it both ways). Cars:
// one-way streets in alternating directions (even rows east, odd rows west, even columns south,
// odd columns north: with an even number of each, every node has a lane out), as a car graph is
// authored with a lane per direction: two-way traffic on one line would have every pair of
// oncoming cars hold each other up.
Road* Grid(const char* name, int nx, int nz, float spacing, bool oneWayAlternating, const Vector3& origin) {
    auto* road = GameObject::Create(name)->AddComponent<Road>();
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            road->nodes.push_back(Node{origin + Vector3(spacing * static_cast<float>(x), 0, spacing * static_cast<float>(z)), 1.0f});
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const int i = z * nx + x;
            if (x + 1 < nx) {
                if (oneWayAlternating && z % 2 == 1) road->edges.emplace_back(i + 1, i);
                else road->edges.emplace_back(i, i + 1);
            }
            if (z + 1 < nz) {
                if (oneWayAlternating && x % 2 == 0) road->edges.emplace_back(i + nx, i);
                else road->edges.emplace_back(i, i + nx);
            }
        }
    return road;
}

struct TrafficCity {
    Engine engine;
    std::unique_ptr<Zelvo::Traffic::RoadTraffic> traffic;
    Nanny* nanny = nullptr;

    explicit TrafficCity(bool camera) {
        LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);  // layer names of the templates
        Random::InitState(42);
        // Sidewalks: a 12 x 12 grid, 10 apart; lanes: 6 x 6 one-way streets, 30 apart (60 lanes).
        Road* people = Grid("People", 12, 12, 10.0f, false, Vector3(20, 0, 20));
        Road* lanes = Grid("Lanes", 6, 6, 30.0f, true, Vector3::zero());
        for (int i = 0; i < 150; ++i) {
            GameObject* s = GameObject::Create("Spawn");
            s->transform().SetPosition(Vector3(Random::Range(20.0f, 130.0f), 0, Random::Range(20.0f, 130.0f)));
            s->AddComponent<Zelvo::Traffic::SpawnPoint>();
        }
        auto* users = DataLoader::BuildTemplate(engine, "templates/traffic/RoadUsers", nullptr)
                          ->GetComponent<Zelvo::Traffic::RoadUsers>();
        traffic = std::make_unique<Zelvo::Traffic::RoadTraffic>(people, lanes, users);
        traffic->Create();
        for (Food* f : FindObjectsOfType<Food>()) f->Initialize();
        nanny = GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
        nanny->SetEnabled(false);  // driven by hand below, so its share can be timed apart
        if (camera) {
            GameObject* eye = GameObject::Create("Camera");
            eye->transform().SetPosition(Vector3(75, 230, -60));
            eye->transform().LookAt(Vector3(75, 0, 75));
            eye->AddComponent<Camera>();
        }
    }
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void TrafficFrame(benchmark::State& state) {
    TrafficCity city(state.range(0) != 0);
    auto step = [&] {
        city.nanny->Update();
        city.nanny->FixedUpdate();
        city.engine.Step(kFrame);
    };
    for (int i = 0; i < 120; ++i) step();  // every car probing, everyone under way

    std::vector<double> logic, frame;
    logic.reserve(static_cast<size_t>(state.max_iterations));
    frame.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        city.nanny->Update();
        city.nanny->FixedUpdate();
        auto t1 = std::chrono::steady_clock::now();
        city.engine.Step(kFrame);
        auto t2 = std::chrono::steady_clock::now();
        logic.push_back(Seconds(t0, t1));
        frame.push_back(Seconds(t1, t2));
        state.SetIterationTime(Seconds(t0, t2));
    }
    auto stats = [&](std::vector<double>& v, const char* name) {
        std::sort(v.begin(), v.end());
        auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
        state.counters[std::string(name) + "_median_us"] = at(0.5) * 1e6;
        state.counters[std::string(name) + "_p99_us"] = at(0.99) * 1e6;
    };
    stats(logic, "logic");
    stats(frame, "engine");
    size_t visible = 0, held = 0;
    for (auto* p : city.traffic->Pedestrians()) visible += p->renderer->isVisible() ? 1 : 0;
    for (auto* c : city.traffic->Cars()) held += c->speedMultipler == 0 ? 1 : 0;
    state.counters["pedestrians"] = static_cast<double>(city.traffic->Pedestrians().size());
    state.counters["cars"] = static_cast<double>(city.traffic->Cars().size());
    state.counters["on_screen"] = static_cast<double>(visible);
    state.counters["cars_held"] = static_cast<double>(held);
}

}  // namespace

BENCHMARK(TrafficFrame)->ArgName("camera")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
