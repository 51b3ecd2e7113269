/*
 * Answers how much memory the device has, from an override or from a platform probe whose result
 * is kept for the whole run. The override is looked at first on each call, so setting or clearing
 * it takes effect at once and leaves the kept result alone.
 */
#include "engine/device/SystemInfo.h"

#include <stdexcept>
#include <string>

#include "engine/backend/device/PlatformProbes.h"
#include "engine/core/Debug.h"

namespace engine {

namespace {
std::optional<int> memoryOverride;
}

int SystemInfo::systemMemorySize() {
    if (memoryOverride) return *memoryOverride;
    // Runs on the first call that finds no override, so the warning is logged at most once.
    static const int reported = [] {
        int mb = backend::SystemRamMegabytes();
        if (mb <= 0) Debug::LogWarning("SystemInfo: the platform does not report the memory size; using 0 MB");
        return mb;
    }();
    return reported;
}

void SystemInfo::SetSystemMemorySizeOverride(int megabytes) {
    // Thrown before the assignment, so a refused value leaves the earlier override in place.
    if (megabytes <= 0)
        throw std::invalid_argument("memory size must be a positive number of MB, got " + std::to_string(megabytes));
    memoryOverride = megabytes;
}

void SystemInfo::ClearSystemMemorySizeOverride() { memoryOverride.reset(); }

std::optional<int> SystemInfo::SystemMemorySizeOverride() { return memoryOverride; }

}  // namespace engine
