// Whole headless battles and scene loads, on the real cities.
//
// BM_Battle/<city>: one Classic round from the countdown to its end, autopilot steering, offers
// refused, ads filled, 1/60 s frames. Counters: frames per wall second, simulated seconds per wall
// second, simulated seconds per CPU second of the process (all threads: the speed per core),
// per-frame wall milliseconds (median, p99, max), heap allocations per frame in steady play
// (frames 600..1800 of the round: after the start-up, before the end screens; where they come
// from with GLOOPOLIS_ALLOC_TRACE=N), the process's peak resident memory afterwards (MB).
//
// BM_SceneLoad/<city>: the battle city loaded into a set-up game (objects, navigation mesh,
// physics bodies) and its first frame (the entry point: slimes, food court, chunks), then the
// navigation mesh rebuilt alone. Counters in milliseconds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/Session.h"
#include "harness/battle/BattleRunner.h"
#include "bench/AllocCounter.h"
#include "engine/core/Core.h"
#include "engine/navigation/NavMesh.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeCollection.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* kCities[] = {"NewYork", "Village"};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloopolis-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// CPU seconds of the whole process so far (every thread, user and system).
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// What the menu leaves in the profile before a battle: Classic, an owned avatar selected.
void PrepareProfile() {
    PlayerData& profile = Persistent::PlayerData();
    profile.SetPlayMode(GameSettings::GameMode::Classic);
    profile.AvatarID = SlimeCollection::Load("tables/SlimeCollection")->FirstID();
    if (!profile.avatarReceived) profile.avatarReceived.emplace();
    profile.avatarReceived->push_back(profile.AvatarID);
}

void BM_Battle(benchmark::State& state) {
    const char* city = kCities[state.range(0)];
    state.SetLabel(city);
    for (auto _ : state) {
        TempFolder dir;
        harness::BattleRunOptions o;
        o.dataDir = dir.path.string();
        o.seed = 5;
        o.seedGiven = true;
        o.mode = GameSettings::GameMode::Classic;
        o.scene = city;
        o.autopilot = true;
        o.offers = harness::Offers::Refuse;
        o.ads = harness::AdMode::Fill;
        o.online = true;
        o.quiet = true;
        o.summary = (dir.path / "summary.json").string();
        std::vector<double> frameMs;
        frameMs.reserve(20000);
        uint64_t roundFrames = 0, steadyAllocs = 0, steadyFrames = 0, allocsAt = 0;
        Clock::time_point last;
        bool timing = false;
        o.onFrame = [&](engine::Engine&, GameRound* round) {
            const Clock::time_point now = Clock::now();
            if (!round) return;
            if (timing) frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            timing = true;
            ++roundFrames;
            // GLOOPOLIS_ALLOC_TRACE=N: where the first N allocations of steady play come from.
            if (roundFrames == 600 && std::getenv("GLOOPOLIS_ALLOC_TRACE"))
                bench::TraceAllocations(std::atoi(std::getenv("GLOOPOLIS_ALLOC_TRACE")));
            if (roundFrames == 600) allocsAt = bench::AllocationCount();
            if (roundFrames == 1800) bench::TraceAllocations(0);
            if (roundFrames == 1800) {
                steadyAllocs = bench::AllocationCount() - allocsAt;
                steadyFrames = 1200;
            }
            last = Clock::now();  // the checks above are not the frame's
        };
        double simSeconds = 0;
        o.onSummary = [&](const std::string& text) {
            const auto at = text.find("\"simSeconds\": ");
            if (at != std::string::npos) simSeconds = std::stod(text.substr(at + 14));
        };
        harness::ResetProcessState();
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = ProcessCpuSeconds();
        const int status = harness::RunHeadlessBattle(o);
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        const double cpu = ProcessCpuSeconds() - cpuBegin;
        harness::ResetProcessState();
        if (status != 0) {
            state.SkipWithError("the battle failed");
            return;
        }
        double frameWall = 0;
        for (double ms : frameMs) frameWall += ms / 1000.0;
        state.SetIterationTime(wall);
        state.counters["frames"] = static_cast<double>(frameMs.size());
        state.counters["fps"] = frameWall > 0 ? static_cast<double>(frameMs.size()) / frameWall : 0;
        state.counters["sim/wall"] = wall > 0 ? simSeconds / wall : 0;
        // Simulated seconds per CPU second of all threads: the speed per core, whatever the load.
        state.counters["sim/cpu"] = cpu > 0 ? simSeconds / cpu : 0;
        state.counters["sim_s"] = simSeconds;
        state.counters["med_ms"] = Percentile(frameMs, 0.5);
        state.counters["p99_ms"] = Percentile(frameMs, 0.99);
        state.counters["max_ms"] = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
        state.counters["allocs/frame"] = steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : -1;
        state.counters["peak_MB"] = PeakMemoryMb();
    }
}
BENCHMARK(BM_Battle)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SceneLoad(benchmark::State& state) {
    const char* city = kCities[state.range(0)];
    state.SetLabel(city);
    double load = 0, firstFrame = 0, navMesh = 0;
    int n = 0;
    for (auto _ : state) {
        TempFolder dir;
        harness::SessionOptions a;
        a.headless = true;
        a.dataDir = dir.path.string();
        a.seed = 3;
        a.seedGiven = true;
        a.quiet = true;
        a.online = true;
        harness::ResetProcessState();
        {
            harness::Session application(a);
            application.Setup();
            engine::Engine& e = application.Engine();
            PrepareProfile();
            // The same scene again: the loader's document cache would hide the reading.
            engine::NavMeshModule::ClearCache();
            const Clock::time_point t0 = Clock::now();
            e.LoadSceneNow(city);
            const Clock::time_point t1 = Clock::now();
            e.Step(1.0 / 60.0);
            const Clock::time_point t2 = Clock::now();
            engine::NavMeshModule::ClearCache();
            e.Service<engine::NavMeshModule>().Build();
            const Clock::time_point t3 = Clock::now();
            load += std::chrono::duration<double, std::milli>(t1 - t0).count();
            firstFrame += std::chrono::duration<double, std::milli>(t2 - t1).count();
            navMesh += std::chrono::duration<double, std::milli>(t3 - t2).count();
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
            ++n;
        }
        harness::ResetProcessState();
    }
    state.counters["load_ms"] = load / n;
    state.counters["first_frame_ms"] = firstFrame / n;
    state.counters["navmesh_ms"] = navMesh / n;
    state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(BM_SceneLoad)->DenseRange(0, 1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
