#pragma once
// Local stand-ins for the install-attribution SDK and the social-network SDK: they do nothing
// beyond logging what they are told ("Attribution: ..." and "Social: ..." engine log lines)
// and keeping it for inspection. Tests drive their callbacks with the Simulate... calls.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvo {

class ConversionDataListener {
public:
    virtual ~ConversionDataListener() = default;
    virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
    virtual void onConversionDataFail(const std::string& error) = 0;
    virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
    virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

class AttributionSdk {
public:
    static AttributionSdk& Current();
    // nullptr: the next Current() makes a fresh stand-in.
    static void Install(std::shared_ptr<AttributionSdk> sdk);

    void InitSdk(const std::string& devKey, const std::string& appId, ConversionDataListener* listener);
    void StartSdk();
    // The SDK's own log.
    void Log(std::string_view tag, std::string_view text);
    // A callback's JSON object text -> its entries (values that are not strings as JSON text);
    // anything else -> empty, with a log line.
    static std::map<std::string, std::string> CallbackStringToDictionary(std::string_view text);

    // A listener that goes away unregisters itself.
    void RemoveListener(const ConversionDataListener* gone);
    ConversionDataListener* Listener() const { return listener; }

    // Hands data to the listener as the real SDK would.
    void SimulateConversionData(const std::string& data);
    void SimulateConversionFailure(const std::string& error);
    void SimulateAppOpenAttribution(const std::string& data);
    void SimulateAppOpenAttributionFailure(const std::string& error);

    std::string appId;
    bool initialized = false;
    bool started = false;
    std::vector<std::string> lines;  // everything it logged

private:
    void Write(const std::string& line);
    std::string devKey;
    ConversionDataListener* listener = nullptr;
};

class SocialSdk {
public:
    static SocialSdk& Current();
    static void Install(std::shared_ptr<SocialSdk> sdk);

    bool IsInitialized() const { return initialized; }
    // Completes at once; `onHideGame(isGameShown)` is called when the SDK's own interface hides
    // or shows the game.
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame);
    void ActivateApp();

    // Stand-in behaviour: whether initialisation succeeds.
    bool initSucceeds = true;
    int initCalls = 0;
    int activations = 0;
    // The SDK's interface hid (false) or showed (true) the game.
    void SimulateGameShown(bool isGameShown);

private:
    bool initialized = false;
    std::function<void(bool)> hideGame;
};

}  // namespace Zelvo
