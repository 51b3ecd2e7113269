// The machine's facts as the browser tells them (the desktop reads them from the system:
// engine/backend/device/PlatformProbes.cpp). Only the browser build has this file's code.
#include "engine/backend/device/PlatformProbes.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>


namespace {

// navigator.deviceMemory (GB, rounded by the browser; Chromium only), else 0.
EM_JS(int, gloopolis_device_memory_mb, (), {
    const gb = (typeof navigator !== "undefined" && navigator.deviceMemory) || 0;
    return Math.round(gb * 1024);
});

// 0: offline, 1: a mobile data connection, 2: any other connection (Wi-Fi, wired, unknown).
EM_JS(int, gloopolis_connection_kind, (), {
    if (typeof navigator === "undefined" || navigator.onLine === false) return 0;
    const c = navigator.connection;
    if (c && c.type === "cellular") return 1;
    return 2;
});

}  // namespace

namespace engine::backend {

int SystemRamMegabytes() { return gloopolis_device_memory_mb(); }

NetworkReachability ProbeReachability() {
    switch (gloopolis_connection_kind()) {
        case 0: return NetworkReachability::NotReachable;
        case 1: return NetworkReachability::ReachableViaCarrierDataNetwork;
        default: return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
}

}  // namespace engine::backend
#endif
