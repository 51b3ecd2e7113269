/*
 * Works out reachability from the text of the kernel's IPv4 and IPv6 routing tables, keeping no
 * state between calls. The two parsers split each row into fields, keep default routes that are up
 * and not reject routes, and return the interface names as copies. ClassifyReachability judges
 * such a list with the help of IsCarrierInterface. It sees only names, so its caller must already
 * have left out interfaces that are down.
 */
#include "engine/device/NetworkState.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

// The views point into the caller's text and are valid only as long as it is. A run of blanks
// counts as one separator, so no field is ever empty.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool Hex(std::string_view text, unsigned long long& value) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole field must be hex. "Flags" would otherwise pass, since its leading F reads as 15
    // before the parse stops at the l.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool AllZeros(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

template <class F>
void ForEachLine(std::string_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        f(text.substr(start, end - start));
        // For a last line without a newline this gives size + 1, which ends the loop.
        start = end + 1;
    }
}

// An interface with several default routes is listed once, at the place it was first seen.
void AddOnce(std::vector<std::string>& list, std::string_view name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
}

}  // namespace

const char* ReachabilityName(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "?";
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT (hex fields)
std::vector<std::string> DefaultRouteInterfacesV4(std::string_view text) {
    std::vector<std::string> out;
    ForEachLine(text, [&](std::string_view line) {
        auto f = Fields(line);
        if (f.size() < 8 || f[0] == "lo") return;
        unsigned long long flags = 0;
        // Destination and mask both zero means the route matches every address, which makes it a
        // default route.
        if (!AllZeros(f[1]) || !AllZeros(f[7]) || !Hex(f[3], flags)) return;  // also skips the header
        // Flags 0003 pass, while 0201 is up but has the reject bit and is dropped.
        if ((flags & kRouteUp) && !(flags & kRouteReject)) AddOnce(out, f[0]);
    });
    return out;
}

// dest destLen src srcLen nextHop metric refCnt use flags iface (hex fields)
std::vector<std::string> DefaultRouteInterfacesV6(std::string_view text) {
    std::vector<std::string> out;
    ForEachLine(text, [&](std::string_view line) {
        auto f = Fields(line);
        if (f.size() < 10 || f[9] == "lo") return;
        unsigned long long flags = 0;
        // Field 1 is the prefix length: zeros there and in the 32-digit destination mean ::/0.
        if (f[0].size() != 32 || !AllZeros(f[0]) || !AllZeros(f[1]) || !Hex(f[8], flags)) return;
        if ((flags & kRouteUp) && !(flags & kRouteReject)) AddOnce(out, f[9]);
    });
    return out;
}

bool IsCarrierInterface(std::string_view name) {
    for (std::string_view prefix : {"rmnet", "wwan", "ppp", "ccmni", "wwp", "pdp", "usb_rmnet"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

NetworkReachability ClassifyReachability(const std::vector<std::string>& interfaces) {
    if (interfaces.empty()) return NetworkReachability::NotReachable;
    // One interface outside the carrier list decides the result, wherever it stands: rmnet0 with
    // wlan0 gives local area network.
    for (const auto& name : interfaces)
        if (!IsCarrierInterface(name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    return NetworkReachability::ReachableViaCarrierDataNetwork;
}

}  // namespace engine
