// Raising an event must not touch the heap: counts allocations made while a raise runs. Also the
// paths a steady battle frame takes at first-time events (a mover reaching ground no item
// covered, a sound starting, a label changing) must not either, once the scene is set up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Event.h"
#include "engine/physics/SpatialGrid.h"
#include "engine/ui/Text.h"

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Thread-local, so allocations made by other threads during the raise are not counted.
thread_local bool counting = false;
thread_local size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Every form that the deletes below may free comes from malloc too (the library's temporary
// buffers use the nothrow form; arrays go through the plain one by default).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
struct Sink {
    int total = 0;
    void On(int v, const std::string& s) { total += v + static_cast<int>(s.size()); }
};
}  // namespace

TEST(EventAllocation, RaisingAllocatesNothing) {
    engine::Event<int, const std::string&> e;
    Sink a, b;
    e.Add(&a, &Sink::On);
    e.Add(&b, &Sink::On);
    int lambdaTotal = 0;
    e.Add([&](int v, const std::string&) { lambdaTotal += v; });
    const std::string text = "a string long enough to defeat the small-string buffer";
    // Only the raises run between the two switches. Subscribing and building the string allocate,
    // so both come earlier, and the checks come after counting stops.
    allocations = 0;
    counting = true;
    for (int i = 0; i < 100; ++i) e.Raise(1, text);
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(lambdaTotal, 100);
    EXPECT_EQ(a.total, 100 * (1 + static_cast<int>(text.size())));
}

TEST(SteadyPlayAllocation, NewGroundNewVoicesAndChangedLabelsAllocateNothing) {
    using engine::physics::Aabb;
    using engine::physics::SpatialGrid;
    using engine::Vector3;
    // A city block of still items, then a mover wandering over cells none of them covers.
    SpatialGrid grid(8.0f);
    std::vector<SpatialGrid::Range> ranges(40);
    for (uint32_t i = 0; i < 20; ++i) {
        const float x = static_cast<float>(i % 5) * 8.0f, z = static_cast<float>(i / 5) * 8.0f;
        grid.Place(i, Aabb{Vector3(x + 1, 0, z + 1), Vector3(x + 3, 2, z + 3)}, 0, ranges[i], false);
    }
    allocations = 0;
    counting = true;
    for (int step = 0; step < 200; ++step) {
        // Out to 60 m past the block's edge and back, on both sides.
        const float t = static_cast<float>(step) * 0.6f - 60.0f;
        for (uint32_t m = 20; m < 24; ++m) {
            const float x = t + static_cast<float>(m - 20) * 3.0f, z = -t * 0.5f;
            grid.Place(m, Aabb{Vector3(x, 0, z), Vector3(x + 2, 2, z + 2)}, SpatialGrid::kMoving, ranges[m], false);
        }
    }
    counting = false;
    EXPECT_EQ(allocations, 0u) << "movers reaching new ground near the block";

    // Voices started and stopped mid-play, after the first.
    engine::NullAudioBackend audio;
    engine::AudioVoiceState voice;
    audio.StartVoice(1, voice);
    audio.StopVoice(1);
    allocations = 0;
    counting = true;
    for (uint64_t id = 2; id < 200; ++id) {
        audio.StartVoice(id, voice);
        if (id >= 6) audio.StopVoice(id - 4);  // a few sounds at once, as in a battle
    }
    counting = false;
    EXPECT_EQ(allocations, 0u) << "voices started mid-play";
    EXPECT_EQ(audio.Voices().size(), 4u);

    // A coloured label parsed again with new text into its kept strings.
    std::string display;
    std::vector<engine::TextRun> runs;
    display.reserve(64);
    engine::ParseRichText("<color=#ff0000>12</color>lvl", engine::Color::white(), display, runs);
    allocations = 0;
    counting = true;
    engine::ParseRichText("<color=#00ff00>13</color>lvl <b", engine::Color::white(), display, runs);
    counting = false;
    EXPECT_EQ(allocations, 0u) << "a label changing mid-play";
    EXPECT_EQ(display, "13lvl <b");
    ASSERT_EQ(runs.size(), 2u);
}
