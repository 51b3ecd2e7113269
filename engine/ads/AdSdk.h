#pragma once
// The ad-mediation SDK as the game sees it: rewarded video ads of one ad unit, with the SDK's
// callbacks as events. Implementations: SimulatedAdNetwork (the default; a local overlay with
// a countdown) and ScriptedAdSdk (tests). Nothing here talks to a network.
//
// Callbacks are delivered on the main thread: either inside the call that caused them or from
// Update(), which the engine calls once a frame with the real (unscaled) time (the AdSdkPump service).
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

class Engine;

// What the SDK tells about an ad it loaded or showed.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    std::string creativeId;
    double revenue = 0;
    std::string ToString() const;
};

struct AdErrorInfo {
    int code = 0;
    std::string message;
    std::string ToString() const;
};

struct AdReward {
    std::string label;
    int amount = 0;
    std::string ToString() const;
};

// Handed over with the "initialised" callback.
struct AdSdkConfiguration {
    bool hasUserConsent = false;
    std::string ToString() const;
};

class AdSdk {
public:
    virtual ~AdSdk() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    // The player's consent to personalised ads (the consent screen sets it when accepted).
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual bool HasUserConsent() const = 0;
    // Starts initialisation; `Initialized` is raised when done (again on every later call).
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    // Shows the loaded ad of the unit. Without one the SDK reports a display failure.
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

    // Delivers the callbacks that are due at `realTime` (seconds of unscaled time, never
    // decreasing). Main thread, once a frame.
    virtual void Update(double realTime) = 0;

    // ---- callbacks
    Event<const AdSdkConfiguration&> Initialized;
    Event<const std::string&, const AdInfo&> RewardedLoaded;
    Event<const std::string&, const AdErrorInfo&> RewardedLoadFailed;
    Event<const std::string&, const AdInfo&> RewardedDisplayed;
    Event<const std::string&, const AdErrorInfo&, const AdInfo&> RewardedDisplayFailed;
    Event<const std::string&, const AdInfo&> RewardedClicked;
    Event<const std::string&, const AdInfo&> RewardedHidden;
    Event<const std::string&, const AdReward&, const AdInfo&> RewardedRewardReceived;
    Event<const std::string&, const AdInfo&> RewardedRevenuePaid;
};

// The process-wide SDK and its frame pump.
class Ads {
public:
    // Installs the SDK everyone uses from now on; nullptr drops it (the next use makes the
    // default, a SimulatedAdNetwork in "fill" mode).
    static void SetSdk(std::shared_ptr<AdSdk> sdk);
    static AdSdk& Sdk();
    static std::shared_ptr<AdSdk> SharedSdk();
};

// Calls Ads::Sdk().Update(unscaled time) at the end of each of the engine's frames, after the
// game's updates and routines, once made: Engine::Service<AdSdkPump>().
class AdSdkPump final : public EngineModule {
public:
    explicit AdSdkPump(Engine& e) : owner(e) {}
    void OnLateFrame() override;

private:
    Engine& owner;
};

// A secret for log lines: its first four characters and its length ("AbCd… (86 characters)").
std::string MaskSecret(std::string_view secret);

}  // namespace engine
