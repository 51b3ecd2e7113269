#pragma once
// Counts the calls of the global operator new in this executable (every std container, string
// and make_shared goes through it), for allocations-per-frame figures.
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
// Prints the call stack of each of the next `count` allocations to standard error (0: stop).
void TraceAllocations(int count);
}
