/*
 * Loads and shows rewarded ads and reports each request's result to its caller. AdMediation sets
 * up the SDK once; when the SDK says it is ready, RewardedAd subscribes to its events and starts
 * the first load. The SDK's callbacks only set flags in RewardedAd, and the WaitForRewardedAd
 * routine reads them frame by frame to decide the result. As that one set of flags serves
 * whichever ad is showing, adInProgress turns away a second request. A separate routine polls
 * readiness and raises AdReadinessHasChanged.
 */
#include "game/services/AdMediation.h"

#include <algorithm>
#include <exception>

#include "engine/core/Core.h"
#include "game/common/Console.h"
#include "game/services/Metrics.h"
#include "game/services/ServiceSettings.h"

namespace Zelvo {

namespace {
// The ad type sent with the video-ad metrics below.
constexpr const char* kAdType = "rewarded";

// 2, 4, 8, 16, 32, 64, 64, ... seconds for attempt 1, 2, 3, ...
float BackoffSeconds(int attempt) { return static_cast<float>(1 << std::clamp(attempt, 0, 6)); }
}  // namespace

// ---------------------------------------------------------------- RewardedAd

RewardedAd::RewardedAd(std::string unitId_, InvokeAfterFn InvokeAfter_)
    : unitId(std::move(unitId_)), InvokeAfter(std::move(InvokeAfter_)), log(AdMediation::log),
      sdk(engine::Ads::SharedSdk()) {}

RewardedAd::~RewardedAd() {
    // The handlers capture `this`, so they must be gone before the wrapper is. The removers refer
    // to events inside the SDK; the destructor's body runs before the members are destroyed, so
    // `sdk` is still held here.
    for (auto& remove : unsubscribe) remove();
}

void RewardedAd::Log(const std::string& line) const {
    if (log) Console::LogTimeStamped(line);
}

void RewardedAd::Initialize() {
    // A filled list means the handlers are already in place. Subscribing again would handle each
    // event twice, and one failed load would then raise retryAttempt by 2 and schedule two
    // retries.
    if (unsubscribe.empty()) {
        // Adds a handler and stores the matching removal with its token, so the destructor needs
        // no list of events. The event is held by reference and must stay where it is; the token
        // is copied.
        auto hook = [this](auto& event, auto handler) {
            const engine::EventToken token = event.Add(handler);
            unsubscribe.push_back([&event, token] { event.Remove(token); });
        };
        hook(sdk->RewardedLoaded, [this](const std::string& u, const engine::AdInfo& i) { OnAdLoaded(u, i); });
        hook(sdk->RewardedLoadFailed,
             [this](const std::string& u, const engine::AdErrorInfo& e) { OnAdLoadFailed(u, e); });
        hook(sdk->RewardedDisplayFailed,
             [this](const std::string& u, const engine::AdErrorInfo& e, const engine::AdInfo& i) {
                 OnAdDisplayFailed(u, e, i);
             });
        hook(sdk->RewardedDisplayed, [this](const std::string& u, const engine::AdInfo& i) { OnAdDisplayed(u, i); });
        hook(sdk->RewardedClicked, [this](const std::string& u, const engine::AdInfo& i) { OnAdClicked(u, i); });
        hook(sdk->RewardedHidden, [this](const std::string& u, const engine::AdInfo& i) { OnAdHidden(u, i); });
        hook(sdk->RewardedRewardReceived,
             [this](const std::string& u, const engine::AdReward& r, const engine::AdInfo& i) {
                 OnAdReceivedReward(u, r, i);
             });
        hook(sdk->RewardedRevenuePaid, [this](const std::string& u, const engine::AdInfo& i) { OnAdRevenuePaid(u, i); });
    }
    // After the subscriptions, so that a result reported from inside the load call is heard.
    Load();
}

void RewardedAd::Load() {
    Log("Load RewardedAd: " + unitId);
    sdk->LoadRewardedAd(unitId);
}

void RewardedAd::Show(const std::string& placement) {
    // Cleared before the SDK is called: it may report back from inside the call, and clearing
    // afterwards would wipe out that report. WaitForRewardedAd judges the ad by these four flags.
    clicked = false;
    finished = false;
    rewarded = false;
    error = false;
    Log("Show RewardedAd: " + placement);
    sdk->ShowRewardedAd(unitId);
}

bool RewardedAd::Ready() const { return sdk->IsRewardedAdReady(unitId); }

// The handlers do not look at the unit of the callback: the game has one.
void RewardedAd::OnAdLoaded(const std::string&, const engine::AdInfo& adInfo) {
    Log("RewardedAd loaded: " + adInfo.ToString());
    // The next failure starts again from the shortest delay, 2 seconds.
    retryAttempt = 0;
}

void RewardedAd::OnAdLoadFailed(const std::string&, const engine::AdErrorInfo& errorInfo) {
    // Raised before the delay is computed, so the first failure waits 2 s, the third 8 s, and the
    // sixth and later ones 64 s.
    retryAttempt += 1;
    const float delay = BackoffSeconds(retryAttempt);
    Log("RewardedAd failed to load: " + errorInfo.ToString() + ". Retrying in " + std::to_string(int(delay)) + "s...");
    InvokeAfter([this] { Load(); }, delay);
}

void RewardedAd::OnAdDisplayFailed(const std::string&, const engine::AdErrorInfo& errorInfo, const engine::AdInfo& adInfo) {
    Log("RewardedAd failed to display: " + errorInfo.ToString() + " \n" + adInfo.ToString());
    // Ends the wait in WaitForRewardedAd with a Failed result. The load that follows fetches an ad
    // for a later request.
    error = true;
    Load();
}

void RewardedAd::OnAdDisplayed(const std::string&, const engine::AdInfo& adInfo) {
    Log("RewardedAd displayed: " + adInfo.ToString());
}

void RewardedAd::OnAdClicked(const std::string&, const engine::AdInfo& adInfo) {
    Log("RewardedAd Clicked: " + adInfo.ToString());
    // Affects only the result name in the metrics, not whether the player is rewarded.
    clicked = true;
}

void RewardedAd::OnAdHidden(const std::string&, const engine::AdInfo& adInfo) {
    Log("RewardedAd dismissed: " + adInfo.ToString());
    // Closing the ad is what ends the wait; whether it was earned is read from `rewarded` at that
    // point.
    finished = true;
    Load();
}

void RewardedAd::OnAdReceivedReward(const std::string&, const engine::AdReward& reward, const engine::AdInfo& adInfo) {
    Log("RewardedAd received reward: " + adInfo.ToString() + "\n" + reward.ToString());
    // Nothing is granted here. The caller hears of the reward from WaitForRewardedAd, once the ad
    // has been closed.
    rewarded = true;
}

void RewardedAd::OnAdRevenuePaid(const std::string&, const engine::AdInfo& adInfo) {
    Log("RewardedAd revenue paid: " + adInfo.ToString());
}

// ---------------------------------------------------------------- AdMediation

AdMediation& AdMediation::Instance() {
    if (instance) return *instance;
    engine::Engine& e = engine::Engine::Current();
    engine::GameObject* object = e.CreateGameObject("AdMediation");
    // Enabling the component starts the readiness polling; it sees no ad yet.
    AdMediation* facade = object->AddComponent<AdMediation>();
    // Set before Initialize, so that code running during the set-up that asks for Instance gets
    // this object and does not create a second one.
    instance = facade;
    facade->Initialize();
    e.DontDestroyOnLoad(object);
    return *facade;
}

void AdMediation::Log(const std::string& line) {
    if (log) Console::LogTimeStamped(line);
}

void AdMediation::Initialize() {
    // A missing key or unit id only gives a warning; the set-up goes on.
    const ServiceSettings& settings = ServiceSettings::Current();
    if (settings.adSdkKey.empty())
        engine::Debug::LogWarning(std::string("The ad SDK key is not set (\"adSdkKey\" in ") + ServiceSettings::resource +
                                  ".json or GLOOPOLIS_AD_SDK_KEY)");
    if (settings.rewardedAdUnitId.empty())
        engine::Debug::LogWarning(std::string("The rewarded ad-unit id is not set (\"rewardedAdUnitId\" in ") +
                                  ServiceSettings::resource + ".json or GLOOPOLIS_REWARDED_AD_UNIT_ID)");

    sdk = engine::Ads::SharedSdk();
    engine::Engine::Current().Service<engine::AdSdkPump>();
    // The wrapper exists before initialisation starts, so an SDK that reports back inside
    // InitializeSdk finds it.
    rewarded = std::make_unique<RewardedAd>(settings.rewardedAdUnitId,
                                            [this](std::function<void()> action, float delay) {
                                                // The wrapper is not a component and has no routines
                                                // of its own, so its retry delays run as routines of
                                                // this one.
                                                InvokeAfter(std::move(action), delay);
                                            });
    // Subscribed before InitializeSdk, as the report may come from inside that call.
    sdk->Initialized.Add(this, &AdMediation::OnSdkInitialized);
    sdk->SetSdkKey(settings.adSdkKey);
    sdk->InitializeSdk();
}

void AdMediation::OnSdkInitialized(const engine::AdSdkConfiguration& configuration) {
    if (log) Console::Log("AdMediation: SDK initialized " + configuration.ToString());
    initComlite = true;
    // The first load waits for this report; until then the wrapper exists but has no handlers in
    // place.
    rewarded->Initialize();
}

void AdMediation::InvokeAfter(std::function<void()> action, float delaySeconds) {
    StartRoutine(InvokeAfterRoutine(std::move(action), delaySeconds));
}

// The action is taken by value, so it lives in the routine's own frame after InvokeAfter has
// returned.
engine::Routine AdMediation::InvokeAfterRoutine(std::function<void()> action, float delaySeconds) {
    // Game time: a retry waits while the game is paused.
    co_await engine::WaitForSeconds(delaySeconds);
    action();
}

void AdMediation::OnEnable() { rewardCheck = StartRoutine(RewardCheck()); }

void AdMediation::OnDisable() {
    StopRoutine(rewardCheck);
    rewardCheck = {};
    // Polling has stopped, so listeners last told "ready" are told otherwise now. Clearing the
    // flag also lets the first poll after the next OnEnable announce an ad that is still ready.
    if (isReadyToReward) {
        isReadyToReward = false;
        AdReadinessHasChanged.Raise(false);
    }
}

engine::Routine AdMediation::RewardCheck() {
    // The first check is immediate, and the pauses then grow: checks fall about 0, 2, 6, 14, 30,
    // 62 and 126 seconds after the start, then every 64 seconds. The pauses use the real clock, so
    // polling goes on while the game is paused.
    for (int n = 0;;) {
        // Both pointers are tested because polling starts when the component is enabled, before
        // Initialize has filled them.
        const bool ready = rewarded && sdk && sdk->IsRewardedAdReady(rewarded->unitId);
        // Only a change is announced, so listeners do not hear the same state twice in a row.
        if (ready != isReadyToReward) {
            isReadyToReward = ready;
            AdReadinessHasChanged.Raise(ready);
        }
        n += 1;
        co_await engine::WaitForSecondsRealtime(BackoffSeconds(n));
    }
}

// Asks the SDK directly, so the answer does not wait for the next poll and can be newer than the
// last AdReadinessHasChanged.
bool AdMediation::RewardedReady() const { return rewarded && sdk && sdk->IsRewardedAdReady(rewarded->unitId); }

void AdMediation::OnApplicationFocus(bool focus) { Log(std::string("Focused changed: ") + (focus ? "True" : "False")); }

// This and the methods below differ only in the placement name, which goes to the metrics and the
// log; the steps are those of ShowRewardedAd.
void AdMediation::ShowResurrectRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::Resurrection, lvl, std::move(OnWatched));
}
void AdMediation::ShowLvlUpRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::LvlUp, lvl, std::move(OnWatched));
}
void AdMediation::ShowExtendRoundTimeRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::BonusTime, lvl, std::move(OnWatched));
}
void AdMediation::ShowStartBiggerRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::StartBigger, lvl, std::move(OnWatched));
}
void AdMediation::ShowAddCurrencyRewardedAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::AddCurrency, lvl, std::move(OnWatched));
}
void AdMediation::ShowSkinUnlockAd(const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(Placement::SkinUnlock, lvl, std::move(OnWatched));
}
// Here the caller names the placement itself.
void AdMediation::ShowSkillRewardedAd(const std::string& placement, const MetricsLevel* lvl, OnWatchedFn OnWatched) {
    ShowRewardedAd(placement, lvl, std::move(OnWatched));
}

void AdMediation::ShowRewardedAd(const std::string& placement, const MetricsLevel*, OnWatchedFn OnWatched) {
    // One ad at a time: the wrapper's flags belong to the ad on screen until its wait is over.
    const bool available = !adInProgress && RewardedReady();
    // Sent for refused requests too, with `available` false.
    Metrics::VideoAdsAvailable(kAdType, placement, available);
    if (!available) {
        Log("RewardedAd [" + placement + "] not ready");
        // Called before this method returns, and without AdStarted or AdFinished, as no ad was
        // shown.
        if (OnWatched) OnWatched(RewardedResult::NotAvailable);
        return;
    }
    std::string failure;
    try {
        rewarded->Show(placement);
    } catch (const std::exception& ex) {
        failure = ex.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // An exception from the SDK becomes a Failed result for the caller. No routine has been
    // started yet, so adInProgress is untouched and AdStarted is not raised.
    if (!failure.empty()) {
        Log("Failed to call ShowRewardedAd: " + failure);
        Metrics::Error("kelvra", "main_menu", "on_rewarded_ad_show");
        if (OnWatched) OnWatched(RewardedResult::Failed);
        return;
    }
    Metrics::VideoAdsStarted(kAdType, placement, true);
    StartRoutine(WaitForRewardedAd(placement, std::move(OnWatched)));
}

// The placement is taken by value: the routine outlives the call that started it, and a reference
// could point to a string that is gone by the next frame.
engine::Routine AdMediation::WaitForRewardedAd(std::string placement, OnWatchedFn OnWatched) {
    adInProgress = true;
    // Also when the routine is stopped or a handler throws: the next request must not be refused.
    struct InProgress {
        // A Ref, as this destructor may run when the component itself has been destroyed; it is
        // tested before the flag is written.
        engine::Ref<AdMediation> self;
        ~InProgress() {
            if (self) self->adInProgress = false;
        }
    } inProgress{this};

    auto deliver = [&](RewardedResult result) {
        if (OnWatched) OnWatched(result);
    };
    // Called after `deliver`, so the requester has handled its result by the time listeners of
    // AdFinished are told.
    auto finish = [&] {
        adInProgress = false;
        AdFinished.Raise();
    };

    AdStarted.Raise();
    Log("Wait RewardedAd [" + placement + "] result");
    // On the real clock, as an ad may stop the game's time and a wait in game time would then not
    // end.
    co_await engine::WaitForSecondsRealtime(0.05f);
    Log("Wait 0.05s");
    co_await engine::NextFrame{};

    RewardedAd& ad = *rewarded;
    // A display failure reported during the short wait ends here, without a "watched" metric.
    if (ad.error) {
        Log("Error. Break");
        deliver(RewardedResult::Failed);
        finish();
        co_return;
    }
    while (!ad.finished && !ad.error) co_await engine::NextFrame{};

    // A failure outranks a close: if both flags are set, the result is Failed even when a reward
    // was reported.
    if (ad.error) {
        if (!ad.finished) Log("RewardedAd [" + placement + "] failed to dispay");
        deliver(RewardedResult::Failed);
    } else {
        // The reward is looked at first: a click without a reward is "canceled", a click with one
        // is "clicked", and a reward alone is "watched". The requester gets Rewarded for both of
        // the last two.
        const char* result = !ad.rewarded ? "canceled" : ad.clicked ? "clicked" : "watched";
        Metrics::VideoAdsWatched(kAdType, placement, result, nullptr);
        Log("Rewarded[" + placement + "]=" + (ad.rewarded ? "True" : "False"));
        deliver(ad.rewarded ? RewardedResult::Rewarded : RewardedResult::Canceled);
    }
    // Both ways out of the wait reach `finish`, so an AdStarted is followed by an AdFinished
    // unless the routine is stopped or a handler throws.
    finish();
}

}  // namespace Zelvo
