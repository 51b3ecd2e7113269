// Costs of the math used per frame: transform composition, rotations, curve sampling, draws.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"

namespace {

using namespace engine;

void BM_TrsAndMultiply(benchmark::State& state) {
    Matrix4x4 parent = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(2, 2, 2));
    Quaternion q = Quaternion::Euler(5, 45, 0);
    for (auto _ : state) {
        // One iteration is a TRS composition plus one multiplication; the parent matrix is built
        // once, outside the timing.
        Matrix4x4 world = parent * Matrix4x4::TRS(Vector3(0.5f, 0, 1), q, Vector3::one());
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_TrsAndMultiply);

void BM_MatrixInverse(benchmark::State& state) {
    Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(2, 3, 4));
    for (auto _ : state) {
        // Marks the input as possibly changed; otherwise the inverse of a constant matrix could be
        // computed once and moved out of the loop.
        benchmark::DoNotOptimize(m);
        Matrix4x4 inv = m.inverse();
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_LookRotationAndLerp(benchmark::State& state) {
    Quaternion current = Quaternion::identity();
    Vector3 dir(0.3f, -0.2f, 0.9f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dir);
        // The result feeds the next iteration, so the calls depend on each other and can't
        // overlap. Each one closes about a tenth of the remaining gap, so after the first few
        // dozen the two rotations are nearly equal.
        current = Quaternion::Lerp(current, Quaternion::LookRotation(dir), 0.1f);
        benchmark::DoNotOptimize(current);
    }
}
BENCHMARK(BM_LookRotationAndLerp);

void BM_EulerAngles(benchmark::State& state) {
    Quaternion q = Quaternion::Euler(30, 200, 75);
    for (auto _ : state) {
        benchmark::DoNotOptimize(q);
        Vector3 e = q.eulerAngles();
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_EulerAngles);

void BM_CurveEvaluate(benchmark::State& state) {
    std::vector<Keyframe> keys;
    // Keys sit at whole times with values cycling 0, 1, 2: four keys give times 0, 1, 2, 3 and
    // values 0, 1, 2, 0.
    for (int i = 0; i < state.range(0); ++i) keys.emplace_back(static_cast<float>(i), static_cast<float>(i % 3), 1.0f, -1.0f);
    AnimationCurve curve(keys);
    float t = 0.0f;
    // The key count, which is one past the last key's time. With 4 keys the last is at 3 and t
    // runs up to 4, so about a quarter of the samples fall after it; with 64 keys it is about one
    // in 64.
    float span = static_cast<float>(state.range(0));
    for (auto _ : state) {
        t += 0.37f;
        // A single subtraction is enough because the 0.37 step is smaller than the span. The
        // uneven step also lands the samples at varying places between keys.
        if (t > span) t -= span;
        benchmark::DoNotOptimize(curve.Evaluate(t));
    }
}
BENCHMARK(BM_CurveEvaluate)->Arg(4)->Arg(64);

void BM_RandomRange(benchmark::State& state) {
    // A fixed seed makes each run draw the same sequence.
    Random::InitState(1);
    for (auto _ : state) {
        // An iteration makes two draws, one integer and one float, so the reported time covers the
        // pair.
        benchmark::DoNotOptimize(Random::Range(0, 1000));
        benchmark::DoNotOptimize(Random::Range(0.5f, 1.5f));
    }
}
BENCHMARK(BM_RandomRange);

}  // namespace
