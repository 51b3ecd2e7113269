#pragma once
// Recycled memory for the small blocks a frame makes and drops again (routine frames and their
// bookkeeping, event subscriptions): freed blocks go to a per-thread list by size class and the
// next block of that class reuses one, so steady play stops touching the heap. Blocks above
// kLargest bytes go straight to the heap. Memory is kept for reuse, never given back.
#include <cstddef>
#include <new>

namespace engine::pool {

inline constexpr std::size_t kLargest = 4096;

void* Allocate(std::size_t size);
void Free(void* p, std::size_t size) noexcept;
// False where blocks are not recycled (under the address checker every block is the heap's).
bool Recycles() noexcept;
// Blocks taken from the heap and blocks reused, on this thread (for tests and benchmarks).
std::size_t HeapBlocks() noexcept;
std::size_t ReusedBlocks() noexcept;

// For std::allocate_shared: the control block and object in one recycled block.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

}  // namespace engine::pool
