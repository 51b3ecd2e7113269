#pragma once
// Rewarded video ads: the game's one gateway to the ad-mediation SDK (engine::Ads::Sdk()).
// The facade starts the SDK, keeps one rewarded ad loaded (reloading after every show, retrying
// failed loads after 2, 4, 8, 16, 32 and then every 64 s of game time), reports readiness,
// shows an ad for a named placement and hands the caller exactly one RewardedResult per
// request. Rewards are granted by the callers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdSdk.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

class MetricsLevel;

namespace Zelvo {

// The state of the one rewarded ad unit.
class RewardedAd {
public:
    using InvokeAfterFn = std::function<void(std::function<void()> action, float delaySeconds)>;

    RewardedAd(std::string unitId, InvokeAfterFn InvokeAfter);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    // Subscribes to the SDK's rewarded-ad callbacks (once) and loads.
    void Initialize();
    // Clears the flags of the ad about to be shown and asks the SDK to show it. Whatever the
    // SDK throws is passed on.
    void Show(const std::string& placement);

    bool Ready() const;
    bool Clicked() const { return clicked; }
    bool Finished() const { return finished; }
    bool Rewarded() const { return rewarded; }
    bool Error() const { return error; }

    std::string unitId;
    InvokeAfterFn InvokeAfter;
    int retryAttempt = 0;
    bool clicked = false;
    bool finished = false;
    bool rewarded = false;
    bool error = false;
    bool log;

    // The SDK's callbacks.
    void OnAdLoaded(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnAdLoadFailed(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo);
    void OnAdDisplayFailed(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo,
                           const engine::AdInfo& adInfo);
    void OnAdDisplayed(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnAdClicked(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnAdHidden(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnAdReceivedReward(const std::string& adUnitId, const engine::AdReward& reward, const engine::AdInfo& adInfo);
    void OnAdRevenuePaid(const std::string& adUnitId, const engine::AdInfo& adInfo);

private:
    void Load();
    void Log(const std::string& line) const;

    std::shared_ptr<engine::AdSdk> sdk;
    std::vector<std::function<void()>> unsubscribe;
};

class AdMediation : public engine::Component {
public:
    enum class RewardedResult { Rewarded = 0, NotAvailable = 1, Canceled = 2, Failed = 3 };
    using OnWatchedFn = std::function<void(RewardedResult)>;

    // The one facade of the run: made on first use (its own object, kept across scene loads).
    static AdMediation& Instance();
    // Diagnostic switch; nothing in the game sets it.
    static inline bool log = false;

    void EnsureInit() {}
    // True once the SDK reported that it is initialised.
    bool InitComlite() const { return initComlite; }
    // Readiness as last seen by the polling routine (2, 4, 8, 16, 32, then every 64 s of real time).
    bool IsReadyToReward() const { return isReadyToReward; }
    engine::Event<bool> AdReadinessHasChanged;
    engine::Event<> AdStarted;
    engine::Event<> AdFinished;

    // The SDK says an ad of the unit is ready, asked now.
    bool RewardedReady() const;
    // True from the start of an ad's wait until AdFinished: a request meanwhile is answered
    // NotAvailable.
    bool AdInProgress() const { return adInProgress; }

    // `lvl` is the caller's analytics record; the rewarded flow does not use it. `OnWatched` gets
    // exactly one result: at once (no ad ready, failure to start) or when the ad has ended.
    void ShowResurrectRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowLvlUpRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowExtendRoundTimeRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowStartBiggerRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowAddCurrencyRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowSkinUnlockAd(const MetricsLevel* lvl, OnWatchedFn OnWatched);
    void ShowSkillRewardedAd(const std::string& placement, const MetricsLevel* lvl, OnWatchedFn OnWatched);

    // The application gained or lost focus.
    // TODO(engine): nothing calls this yet; the engine has no focus notification.
    void OnApplicationFocus(bool focus);

    void OnEnable() override;
    void OnDisable() override;

    std::unique_ptr<RewardedAd> rewarded;
    engine::RoutineHandle rewardCheck;

private:
    void Initialize();
    void OnSdkInitialized(const engine::AdSdkConfiguration& configuration);
    void InvokeAfter(std::function<void()> action, float delaySeconds);
    engine::Routine InvokeAfterRoutine(std::function<void()> action, float delaySeconds);
    engine::Routine RewardCheck();
    void ShowRewardedAd(const std::string& placement, const MetricsLevel* lvl, OnWatchedFn OnWatched);
    engine::Routine WaitForRewardedAd(std::string placement, OnWatchedFn OnWatched);
    static void Log(const std::string& line);

    std::shared_ptr<engine::AdSdk> sdk;
    bool initComlite = false;
    bool isReadyToReward = false;
    bool adInProgress = false;

    static inline engine::Ref<AdMediation> instance;
};

using RewardedResult = AdMediation::RewardedResult;

// Placement names of the rewarded ads.
namespace Placement {
inline constexpr const char* Resurrection = "resurrection";
inline constexpr const char* LvlUp = "lvl_up";
inline constexpr const char* BonusTime = "bonus_time";
inline constexpr const char* StartBigger = "start_bigger";
inline constexpr const char* AddCurrency = "add_currency";
inline constexpr const char* AddSpeed = "add_speed";
inline constexpr const char* AddFood = "add_food";
inline constexpr const char* SkinUnlock = "skin_unlock";
}  // namespace Placement

}  // namespace Zelvo
