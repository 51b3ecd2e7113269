// Road graph costs: building the search records and the route search, including the developer
// tool's load test (500 searches towards one node). The graph is a city-like grid of crossings
// 10 units apart, joined directly or by straight runs of two-link nodes. The optimised search
// does not pass two-link nodes, so it runs on the grid without runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Core.h"
#include "game/city/road/Road.h"

namespace {

using engine::Vector3;

// side x side crossings, `run` two-link nodes between neighbouring crossings, 10 units apart.
Road* CityGrid(int side, int run) {
    auto* road = engine::GameObject::Create("Road")->AddComponent<Road>();
    const float step = 10.0f / static_cast<float>(run + 1);
    std::vector<int> crossing(static_cast<size_t>(side * side));
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
            crossing[static_cast<size_t>(x * side + z)] =
                road->AddNode(Vector3(static_cast<float>(x) * 10.0f, 0, static_cast<float>(z) * 10.0f));
    auto join = [&](int from, const Vector3& a, int to, const Vector3& dir) {
        int prev = from;
        for (int i = 1; i <= run; ++i) {
            const int n = road->AddNode(a + dir * (step * static_cast<float>(i)));
            road->AddEdge(prev, n);
            prev = n;
        }
        road->AddEdge(prev, to);
    };
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z) {
            const int c = crossing[static_cast<size_t>(x * side + z)];
            const Vector3 p(static_cast<float>(x) * 10.0f, 0, static_cast<float>(z) * 10.0f);
            if (x + 1 < side) join(c, p, crossing[static_cast<size_t>((x + 1) * side + z)], Vector3(1, 0, 0));
            if (z + 1 < side) join(c, p, crossing[static_cast<size_t>(x * side + z + 1)], Vector3(0, 0, 1));
        }
    return road;
}

void BM_RoadInitialize(benchmark::State& state) {
    engine::Engine engine;
    Road* road = CityGrid(static_cast<int>(state.range(0)), 3);
    for (auto _ : state) {
        road->Initialize();
        benchmark::DoNotOptimize(road->findNodes.data());
    }
    state.counters["nodes"] = static_cast<double>(road->nodes.size());
}
BENCHMARK(BM_RoadInitialize)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// The developer tool's load test: 500 searches from one corner of the city to the other.
void BM_RoadLoadTest(benchmark::State& state) {
    engine::Engine engine;
    const int side = static_cast<int>(state.range(0));
    Road* road = CityGrid(side, static_cast<int>(state.range(1)));
    road->optimized = state.range(2) != 0;
    road->Initialize();
    const int from = 0, to = side * side - 1;
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < Road::kLoadTestSearches; ++i) found += road->FindPath(to, PathPosition(from)) != nullptr;
        benchmark::ClobberMemory();
    }
    if (found == 0) state.SkipWithError("no route across the city");
    state.counters["nodes"] = static_cast<double>(road->nodes.size());
    state.counters["route"] = static_cast<double>(road->way.size());
    state.SetItemsProcessed(state.iterations() * Road::kLoadTestSearches);
}
BENCHMARK(BM_RoadLoadTest)
    ->ArgNames({"side", "run", "optimized"})
    ->Args({10, 0, 1})
    ->Args({10, 0, 0})
    ->Args({10, 3, 0})
    ->Args({20, 0, 1})
    ->Args({20, 0, 0})
    ->Args({20, 3, 0})
    ->Unit(benchmark::kMillisecond);

// One search between random pairs of nodes (staying starts), as the tool would see them.
void BM_RoadRandomSearch(benchmark::State& state) {
    engine::Engine engine;
    engine::Random::InitState(1);
    Road* road = CityGrid(20, static_cast<int>(state.range(0)));
    road->optimized = state.range(1) != 0;
    road->Initialize();
    const int count = static_cast<int>(road->nodes.size());
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 256; ++i) pairs.emplace_back(engine::Random::Range(0, count), engine::Random::Range(0, count));
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const auto& [s, t] = pairs[i++ & 255];
        found += road->FindPath(t, PathPosition(s)) != nullptr;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RoadRandomSearch)
    ->ArgNames({"run", "optimized"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
