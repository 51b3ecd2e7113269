#pragma once
// Working out internet reachability from the machine's own network state, without sending
// anything: an interface that is up and running and carries a default route can reach the
// internet. The parsers read the kernel's routing tables (/proc/net/route, /proc/net/ipv6_route).
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

const char* ReachabilityName(NetworkReachability r);

// Interfaces (not loopback) with a usable IPv4 default route, in table order.
std::vector<std::string> DefaultRouteInterfacesV4(std::string_view procNetRoute);
// Interfaces (not loopback) with a usable IPv6 default route (reject routes skipped).
std::vector<std::string> DefaultRouteInterfacesV6(std::string_view procNetIpv6Route);

// Mobile data interfaces by their usual kernel names (rmnet0, wwan0, ppp0, ccmni0, ...).
bool IsCarrierInterface(std::string_view name);

// From the interfaces that carry a default route and are up: none -> NotReachable; any that is
// not a mobile-data one -> local area network; otherwise carrier data.
NetworkReachability ClassifyReachability(const std::vector<std::string>& upInterfacesWithDefaultRoute);

}  // namespace engine
