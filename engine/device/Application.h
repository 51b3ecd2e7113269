#pragma once
// Device-level application services: internet reachability and opening web addresses.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/NetworkState.h"

namespace engine {

// Hands a checked web address to something that shows it (the system browser in window mode).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address could not be handed over.
    virtual bool Open(const std::string& url) = 0;
};

// Launches nothing: keeps every address it was given and logs it. The default, and for tests.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override;
    const std::vector<std::string>& Opened() const { return opened; }

private:
    std::vector<std::string> opened;
};

class Application {
public:
    // The override when set, else a fresh look at the machine's network state (no traffic).
    static NetworkReachability internetReachability();
    // For the command line (--offline / --online) and tests; nullopt goes back to the real check.
    static void SetInternetReachabilityOverride(std::optional<NetworkReachability> value);
    static std::optional<NetworkReachability> InternetReachabilityOverride();

    // Opens an http:// or https:// address. Anything else (another scheme, no host, spaces or
    // control characters) is refused with a warning. True when the opener took it.
    static bool OpenURL(const std::string& url);
    // The check OpenURL makes: scheme http or https (any case), "://", a host, and no byte that
    // is a space or a control character.
    static bool IsWebAddress(std::string_view url);

    // nullptr goes back to the default (a RecordingUrlOpener).
    static void SetUrlOpener(std::unique_ptr<UrlOpener> opener);
    static UrlOpener& urlOpener();
};

}  // namespace engine
