/*
 * Reports installed memory through SDL and works out which network interfaces could carry traffic
 * off the machine. ProbeReachability gathers flags and addresses from getifaddrs, then the default
 * routes from the kernel's tables under /proc/net; an interface named by a route counts only if it
 * is also running. When neither table opens, flags and addresses decide alone. The surviving names
 * go to ClassifyReachability, which gives the answer.
 */
#include "engine/backend/device/PlatformProbes.h"

// The browser build asks the browser instead (engine/backend/web/WebPlatformProbes.cpp).
#ifndef __EMSCRIPTEN__

#include <SDL2/SDL_cpuinfo.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace engine::backend {

namespace {

// Reads to the end of the stream instead of asking for a size first, because files under /proc
// report a size of zero. A file that opens but is empty gives an empty string, not nullopt.
std::optional<std::string> ReadFile(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// getifaddrs may list an interface without an address, hence the null check. Private address
// ranges pass.
bool Routable(const sockaddr* a) {
    if (!a) return false;
    if (a->sa_family == AF_INET) {
        // Host byte order puts the first octet on top, so 0x7F000001 >> 24 gives 127.
        uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
        bool loopback = (ip >> 24) == 127, linkLocal = (ip >> 16) == 0xA9FE, any = ip == 0;
        return !loopback && !linkLocal && !any;
    }
    if (a->sa_family == AF_INET6) {
        const auto& ip = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        return !IN6_IS_ADDR_LOOPBACK(&ip) && !IN6_IS_ADDR_LINKLOCAL(&ip) && !IN6_IS_ADDR_UNSPECIFIED(&ip);
    }
    return false;
}

}  // namespace

int SystemRamMegabytes() {
    int mb = SDL_GetSystemRAM();
    return mb > 0 ? mb : 0;
}

NetworkReachability ProbeReachability() {
    struct Iface {
        std::string name;
        bool running = false;
        bool routable = false;
    };
    std::vector<Iface> ifaces;
    ifaddrs* list = nullptr;
    const bool haveInterfaces = getifaddrs(&list) == 0;
    if (haveInterfaces) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_name || (a->ifa_flags & IFF_LOOPBACK)) continue;
            // An interface appears once per address, so its entries are merged by name: one good
            // address is enough to make it routable. The pointer is used only within this pass,
            // since a later emplace_back may move the elements.
            Iface* entry = nullptr;
            for (auto& i : ifaces)
                if (i.name == a->ifa_name) entry = &i;
            if (!entry) entry = &ifaces.emplace_back(Iface{a->ifa_name});
            if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING)) entry->running = true;
            if (Routable(a->ifa_addr)) entry->routable = true;
        }
        freeifaddrs(list);
    }
    auto isRunning = [&](const std::string& name) {
        if (!haveInterfaces) return true;  // cannot tell: trust the routing table
        for (auto& i : ifaces)
            if (i.name == name) return i.running;
        return false;
    };

    auto v4 = ReadFile("/proc/net/route");
    auto v6 = ReadFile("/proc/net/ipv6_route");
    std::vector<std::string> up;
    // One readable table is enough. If it names no default route the list stays empty, and the
    // address check below is not tried.
    if (v4 || v6) {
        std::vector<std::string> withRoute;
        if (v4) withRoute = DefaultRouteInterfacesV4(*v4);
        if (v6)
            for (auto& n : DefaultRouteInterfacesV6(*v6)) withRoute.push_back(n);
        for (auto& n : withRoute)
            if (isRunning(n)) up.push_back(n);
    } else {
        for (auto& i : ifaces)
            if (i.running && i.routable) up.push_back(i.name);
    }
    return ClassifyReachability(up);
}

}  // namespace engine::backend

#endif  // __EMSCRIPTEN__
