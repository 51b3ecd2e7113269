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

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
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
    if (size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(size);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = heads[c];
    heads[c] = b;
}

std::size_t HeapBlocks() noexcept { return heapBlocks; }
std::size_t ReusedBlocks() noexcept { return reusedBlocks; }

}  // namespace engine::pool
