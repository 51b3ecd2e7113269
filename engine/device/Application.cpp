/*
 * Reports network reachability and opens web addresses through a replaceable opener. OpenURL lets
 * IsWebAddress judge the address before the current UrlOpener sees it; the default opener just
 * records and logs. A reachability override takes the place of the platform probe until it is
 * cleared with an empty optional.
 */
#include "engine/device/Application.h"

#include <cstdio>

#include "engine/backend/device/PlatformProbes.h"
#include "engine/core/Debug.h"

namespace engine {

namespace {

std::optional<NetworkReachability> reachabilityOverride;

std::unique_ptr<UrlOpener>& Opener() {
    static std::unique_ptr<UrlOpener> opener = std::make_unique<RecordingUrlOpener>();
    return opener;
}

// For log lines: control bytes shown as \xNN so a hostile address cannot forge lines.
std::string Printable(std::string_view text) {
    std::string out;
    // Unsigned, so bytes from 0x80 up are not mistaken for control characters and UTF-8 text
    // passes unchanged. A newline comes out as \x0A.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// `prefix` must be lower case, since only `text` is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool RecordingUrlOpener::Open(const std::string& url) {
    opened.push_back(url);
    Debug::Log("OpenURL: " + url + " (no browser is launched here)");
    return true;
}

NetworkReachability Application::internetReachability() {
    if (reachabilityOverride) return *reachabilityOverride;
    return backend::ProbeReachability();
}

void Application::SetInternetReachabilityOverride(std::optional<NetworkReachability> value) {
    reachabilityOverride = value;
}

std::optional<NetworkReachability> Application::InternetReachabilityOverride() { return reachabilityOverride; }

bool Application::IsWebAddress(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;  // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool Application::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Debug::LogWarning("OpenURL refused \"" + Printable(url) + "\": only http:// and https:// addresses are opened");
        return false;
    }
    if (!urlOpener().Open(url)) {
        Debug::LogWarning("OpenURL: could not open " + url);
        return false;
    }
    return true;
}

void Application::SetUrlOpener(std::unique_ptr<UrlOpener> opener) {
    // Null restores the recording opener, so urlOpener() can dereference without a check.
    // Replacing the opener destroys the old one and invalidates references to it.
    Opener() = opener ? std::move(opener) : std::make_unique<RecordingUrlOpener>();
}

UrlOpener& Application::urlOpener() { return *Opener(); }

}  // namespace engine
