// Replaces the global operator new/delete of gloopolis-bench with counting forwards to malloc.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/AllocCounter.h"

namespace {
// Raised before the allocation is tried, so failed requests count too. Relaxed order is enough
// because the number guards no other memory.
std::atomic<uint64_t> allocations{0};
std::atomic<int> traceLeft{0};
// Per thread, so one thread printing its stack does not silence the others. Allocations made while
// this is set are counted but not printed, which stops Trace from re-entering itself.
thread_local bool tracing = false;

// Prints where an allocation comes from (while a trace is on), without allocating itself.
void Trace(std::size_t size) {
    if (tracing || traceLeft.load(std::memory_order_relaxed) <= 0) return;
    tracing = true;
    traceLeft.fetch_sub(1);
    char line[64];
    const int n = __builtin_snprintf(line, sizeof line, "-- allocation of %zu bytes:\n", size);
    if (write(2, line, static_cast<size_t>(n)) < 0) {}
    void* frames[24];
    // Writes straight to the descriptor; backtrace_symbols would return a malloc'ed array.
    backtrace_symbols_fd(frames, backtrace(frames, 24), 2);
    tracing = false;
}

void* Allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    Trace(size);
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    Trace(size);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc expects a multiple of the alignment: 100 bytes at 64 give 163 / 64 = 2 blocks,
    // so 128. Size 0 rounds to 0 and takes one whole block below.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}
}  // namespace

uint64_t bench::AllocationCount() { return allocations.load(std::memory_order_relaxed); }
void bench::TraceAllocations(int count) {
    if (count > 0) {
        // backtrace() loads its unwinder on first use, which allocates: do that before counting.
        void* frames[2];
        tracing = true;
        backtrace(frames, 2);
        tracing = false;
    }
    // Stored last, so the warm-up uses up none of the count; it replaces whatever an earlier trace
    // had left.
    traceLeft.store(count);
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
// Both malloc and aligned_alloc memory goes back through free, so every delete form ignores size
// and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
