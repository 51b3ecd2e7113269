// Costs of the engine core's hot paths: raising events, resuming routines, an empty frame.
#include <benchmark/benchmark.h>

#include "engine/core/Core.h"

namespace {

using namespace engine;

struct Sink {
    int total = 0;
    void On(int v) { total += v; }
};

void BM_EventRaise(benchmark::State& state) {
    Event<int> e;
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    // The event is given the address of each sink, so the vector has its full size before the
    // first Add; growing it later would move the sinks.
    for (auto& s : sinks) e.Add(&s, &Sink::On);
    for (auto _ : state) {
        e.Raise(1);
        // Makes the compiler assume the totals are read, so the handlers' additions can't be
        // dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    // An item is one handler call, not one raise: with 16 sinks each raise counts as 16, which
    // makes the three sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaise)->Arg(1)->Arg(4)->Arg(16);

class Waiter : public Component {
public:
    // Never finishes, so every waiter stays suspended between frames and costs one resume per
    // frame.
    Routine Loop() {
        while (true) co_await NextFrame{};
    }
};

void BM_RoutineResume(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* w = engine.CreateGameObject("w")->AddComponent<Waiter>();
        w->StartRoutine(w->Loop());
    }
    // One frame outside the timed loop keeps the objects' first-frame work out of the figures.
    engine.Step(1.0 / 60);
    for (auto _ : state) engine.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResume)->Arg(100)->Arg(1000);

// Overrides no hooks, so what the empty frame measures is the engine's own cost of having the
// objects.
class Idle : public Component {};

void BM_EmptyFrameThousandObjects(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) {
        GameObject* o = engine.CreateGameObject("o");
        o->AddComponent<Idle>();
        o->transform().SetLocalPosition(Vector3(static_cast<float>(i), 0, 0));
    }
    engine.Step(1.0 / 60);  // the first frame runs Start and drops unused hooks
    for (auto _ : state) engine.Step(1.0 / 60);
}
BENCHMARK(BM_EmptyFrameThousandObjects);

}  // namespace
