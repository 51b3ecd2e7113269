// Raising an event must not touch the heap: counts allocations made while a raise runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Event.h"

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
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
    allocations = 0;
    counting = true;
    for (int i = 0; i < 100; ++i) e.Raise(1, text);
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(lambdaTotal, 100);
    EXPECT_EQ(a.total, 100 * (1 + static_cast<int>(text.size())));
}
