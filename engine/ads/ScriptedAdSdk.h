#pragma once
// An ad SDK for tests: every request is answered as scripted. An answer is a list of callbacks,
// each after a delay in seconds of real time from the request: 0 delivers it inside the call
// itself, anything larger at the first Update that reaches it. Requests take the next scripted
// answer of their kind; when none is queued the default answer of that kind is used.
//
// Readiness follows the callbacks: "loaded" makes the unit ready, "load failed" and a show
// request make it not ready. Nothing is checked: a show without a loaded ad still plays its script.
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ads/AdCallbackQueue.h"
#include "engine/ads/AdSdk.h"

namespace engine {

class ScriptedAdSdk final : public AdSdk {
public:
    enum class Callback { Loaded, LoadFailed, Displayed, DisplayFailed, Clicked, Hidden, RewardReceived, RevenuePaid };

    struct Answer {
        Callback callback;
        double delay = 0;
    };

    struct ShowScript {
        std::vector<Answer> answers;
        bool throws = false;  // ShowRewardedAd throws std::runtime_error instead
    };

    // Watched to the end: displayed at once, reward and hidden after `seconds`.
    static ShowScript Watched(double seconds = 0);
    // Like Watched, and the viewer taps the ad right after it is displayed.
    static ShowScript WatchedAndClicked(double seconds = 0);
    // Displayed, then closed after `seconds` without a reward.
    static ShowScript ClosedEarly(double seconds = 0);
    static ShowScript DisplayFails(double delay = 0);
    // Displayed and never hidden.
    static ShowScript NeverEnds();
    static ShowScript Throws();
    // Hidden after `seconds`, the reward only `late` seconds after that.
    static ShowScript RewardAfterHidden(double seconds, double late);

    // ---- the script
    // Initialisation completes after `delay`; a negative delay never completes.
    double initDelay = 0;
    std::vector<Answer> defaultLoad{{Callback::Loaded, 0}};
    ShowScript defaultShow = Watched();
    void QueueLoad(std::vector<Answer> answer) { loads.push_back(std::move(answer)); }
    void QueueShow(ShowScript answer) { shows.push_back(std::move(answer)); }
    // Makes the unit ready (or not) without a callback.
    void SetReady(const std::string& adUnitId, bool value) { ready[adUnitId] = value; }

    // ---- what was asked
    int initCalls = 0;
    int loadCalls = 0;
    int showCalls = 0;
    std::string sdkKey;
    std::vector<std::string> requestedUnits;  // of loads and shows, in order

    // ---- AdSdk
    void SetSdkKey(const std::string& key) override { sdkKey = key; }
    void SetHasUserConsent(bool consent) override { hasUserConsent = consent; }
    bool HasUserConsent() const override { return hasUserConsent; }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized; }
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override;
    void Update(double realTime) override;

    double Now() const { return now; }
    size_t PendingCallbacks() const { return queue.Pending(); }

private:
    void Play(const std::string& adUnitId, const std::vector<Answer>& answers);
    void Deliver(const std::string& adUnitId, Callback callback);

    bool hasUserConsent = false;
    bool initialized = false;
    double now = 0;
    std::deque<std::vector<Answer>> loads;
    std::deque<ShowScript> shows;
    std::map<std::string, bool> ready;
    AdCallbackQueue queue;
};

}  // namespace engine
