#pragma once
// Facts about the device the game runs on.
#include <optional>

namespace engine {

class SystemInfo {
public:
    // Installed memory in MB: the override when one is set, else what the platform reports
    // (0 when it cannot tell, with a warning logged once).
    static int systemMemorySize();
    // For the command line (--memory-mb) and tests. Throws std::invalid_argument for a value
    // that is not positive.
    static void SetSystemMemorySizeOverride(int megabytes);
    static void ClearSystemMemorySizeOverride();
    static std::optional<int> SystemMemorySizeOverride();
};

}  // namespace engine
