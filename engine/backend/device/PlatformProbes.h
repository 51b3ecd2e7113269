#pragma once
// Facts read from the machine itself (no network traffic, no window needed).
#include "engine/device/NetworkState.h"

namespace engine::backend {

// Installed RAM in MB as SDL reports it; 0 when it cannot tell.
int SystemRamMegabytes();

// Interfaces that are up and running and carry a default route (kernel routing tables, checked
// against getifaddrs). Without routing tables (not Linux), any running non-loopback interface
// with a routable address counts.
NetworkReachability ProbeReachability();

}  // namespace engine::backend
