// Costs of navigation: building a city-sized walkable mesh, moving the slimes' agents each
// frame, and nearest-point queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/backend/navigation/RecastNavMesh.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/MeshFilter.h"

namespace {

using namespace engine;

constexpr float kCity = 300.0f;  // side of the city floor in units

// The vertex array is flat, three floats to a vertex, hence the division by 3. The second quad
// finds 12 floats, so its base is 4 and its indices are 4, 5, 6, 4, 6, 7. Quads don't share
// vertices, even where their edges meet.
void AddQuad(NavGeometry& g, float x0, float z0, float x1, float z1, float y) {
    const int base = static_cast<int>(g.vertices.size() / 3);
    // With x0 < x1 and z0 < z1 this corner order makes both triangles face up. Recast judges
    // walkable ground by the triangle's normal, so reversing the order would turn the floor upside
    // down for it.
    const float v[] = {x0, y, z0, x0, y, z1, x1, y, z1, x1, y, z0};
    g.vertices.insert(g.vertices.end(), v, v + 12);
    const int i[] = {base, base + 1, base + 2, base, base + 2, base + 3};
    g.indices.insert(g.indices.end(), i, i + 6);
}

// 0: one flat quad. 1: 10-unit blocks, every other one a sidewalk raised by a 0.15 curb.
NavGeometry CityFloor(int kind) {
    NavGeometry g;
    const float h = kCity * 0.5f;
    if (kind == 0) {
        AddQuad(g, -h, -h, h, h, 0);
        return g;
    }
    const int n = static_cast<int>(kCity / 10);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float x0 = -h + static_cast<float>(x) * 10, z0 = -h + static_cast<float>(z) * 10;
            // A checkerboard of 30 x 30 = 900 quads: block (0, 0) lies at 0 and its neighbours (1,
            // 0) and (0, 1) at 0.15. No vertical faces are added, so a curb is just the height
            // difference between two edges.
            AddQuad(g, x0, z0, x0 + 10, z0 + 10, (x + z) % 2 ? 0.15f : 0.0f);
        }
    return g;
}

void BM_NavMeshBuildCity(benchmark::State& state) {
    // Built outside the loop, so only the mesh build is timed.
    const NavGeometry g = CityFloor(static_cast<int>(state.range(0)));
    RecastBuildConfig config;  // the scene defaults
    int polygons = 0;
    for (auto _ : state) {
        NavBuildReport report;
        auto mesh = RecastNavMesh::Build(g, config, report);
        // The loop ends at its next check, not here; the rest of this pass still runs and only
        // handles the null mesh as a value.
        if (!mesh) state.SkipWithError(report.error.c_str());
        polygons = report.polygons;
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = polygons;
    state.SetLabel(state.range(0) == 0 ? "300x300 plane" : "300x300 blocks with curbs");
}
BENCHMARK(BM_NavMeshBuildCity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Centred on the origin, with the same upward winding as AddQuad.
std::shared_ptr<Mesh> Quad(float size) {
    auto m = std::make_shared<Mesh>();
    const float h = size * 0.5f;
    m->vertices = {Vector3(-h, 0, -h), Vector3(-h, 0, h), Vector3(h, 0, h), Vector3(h, 0, -h)};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// Steers its agent in a slow circle at a slime's top speed, like game code setting velocity in Update.
class CircleDriver : public Component {
public:
    // Must be set before the first Update, which uses it unchecked; City does so right after
    // adding the component.
    NavMeshAgent* agent = nullptr;
    float phase = 0;
    void Update() override {
        phase += Time::deltaTime() * 0.7f;
        // The direction turns at 0.7 radians per second at a speed of 15, which is a circle of
        // radius 15 / 0.7, about 21 units, taking about 9 seconds.
        agent->velocity = Vector3(std::cos(phase), 0, std::sin(phase)) * 15.0f;
    }
};

struct City {
    Engine engine;
    std::vector<NavMeshAgent*> agents;
    explicit City(int count) {
        LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        GameObject* floor = engine.CreateGameObject("Floor");
        floor->layer = LayerMask::NameToLayer("Ground");
        floor->AddComponent<MeshFilter>()->mesh = Quad(kCity);
        for (int i = 0; i < count; ++i) {
            GameObject* slime = engine.CreateGameObject("Slime");
            // Eight agents stand at x = -70, -50, ... 70, centred on the floor.
            slime->transform().SetPosition(Vector3(static_cast<float>(i) * 20 - 70, 0, 0));
            auto* agent = slime->AddComponent<NavMeshAgent>();
            auto* driver = slime->AddComponent<CircleDriver>();
            driver->agent = agent;
            // Starting angles one radian apart send the agents off in different directions.
            driver->phase = static_cast<float>(i);
            agents.push_back(agent);
        }
        engine.Step(1.0 / 60);  // builds the mesh, places the agents
    }
};

// The run with no agents is the baseline: its time taken from the run with 8 leaves the cost of
// the agents and their drivers.
void BM_NavMeshAgentsFrame(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)));
    for (auto _ : state) city.engine.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NavMeshAgentsFrame)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// The agents' own share of a frame: only their LateUpdate, moving at top speed.
void BM_NavMeshAgentMove(benchmark::State& state) {
    City city(8);
    for (auto* a : city.agents) a->velocity = Vector3(15, 0, 4);
    float sign = 1;
    int frame = 0;
    for (auto _ : state) {
        // At 1/60 s a call, 600 calls are 10 s, or about 150 units along x: half the floor's side.
        if (++frame % 600 == 0) {  // turn round before they all pile up in a corner
            sign = -sign;
            for (auto* a : city.agents) a->velocity = Vector3(15 * sign, 0, 4 * sign);
        }
        // Calling the hook directly, with no engine step, means CircleDriver's Update doesn't run
        // and overwrite the velocities set above.
        for (auto* a : city.agents) a->LateUpdate();
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_NavMeshAgentMove)->Unit(benchmark::kMicrosecond);

void BM_NavMeshSamplePosition(benchmark::State& state) {
    City city(0);
    // Benchmark arguments are integers, so the distance is given in tenths: 2 means 0.2 and 50
    // means 5.0.
    const float d = static_cast<float>(state.range(0)) / 10.0f;
    NavMeshHit hit;
    float x = -140;
    for (auto _ : state) {
        // Each query uses a new point along a diagonal. x stays near -140 to 140 and z is half of
        // that, inside the floor's 150 on either side; a sweep takes about 757 queries.
        x = x > 140 ? -140 : x + 0.37f;
        benchmark::DoNotOptimize(NavMesh::SamplePosition(Vector3(x, 0, x * 0.5f), hit, d));
    }
    state.SetLabel("maxDistance " + std::to_string(d));
}
BENCHMARK(BM_NavMeshSamplePosition)->Arg(2)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
