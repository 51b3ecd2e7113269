#include "engine/core/SmallPool.h"

#include <cstdint>

namespace engine::pool {

namespace {

constexpr std::size_t kGrain = 32;
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

// Plain pointers only: nothing to destroy at thread exit, so a block freed late (by a static's
// destructor) still finds its list.
thread_local FreeBlock* heads[kClasses];
thread_local std::size_t heapBlocks = 0;
thread_local std::size_t reusedBlocks = 0;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

// Under the address checker every block comes from the heap, so it can see a block used after
// it was freed or freed twice.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

namespace {
// A thread's first block brings kPrefill blocks of every class up to kPrefillLargest bytes (about
// 270 KB): the first routine or subscription of a kind, started mid-play, takes one of those.
constexpr std::size_t kPrefill = 16;
constexpr std::size_t kPrefillLargest = 1024;
thread_local bool prefilled = false;

void Prefill() {
    prefilled = true;
    for (std::size_t c = 0; c < kPrefillLargest / kGrain; ++c)
        for (std::size_t n = 0; n < kPrefill; ++n) {
            auto* b = static_cast<FreeBlock*>(::operator new((c + 1) * kGrain));
            b->next = heads[c];
            heads[c] = b;
        }
}
}  // namespace

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest || !kRecycle) return ::operator new(size);
    if (!prefilled) Prefill();
    const std::size_t c = ClassOf(size);
    if (FreeBlock* b = heads[c]) {
        heads[c] = b->next;
        ++reusedBlocks;
        return b;
    }
    ++heapBlocks;
    return ::operator new((c + 1) * kGrain);
}

void Free(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    if (size > kLargest || !kRecycle) {
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(size);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = heads[c];
    heads[c] = b;
}

bool Recycles() noexcept { return kRecycle; }
std::size_t HeapBlocks() noexcept { return heapBlocks; }
std::size_t ReusedBlocks() noexcept { return reusedBlocks; }

}  // namespace engine::pool
