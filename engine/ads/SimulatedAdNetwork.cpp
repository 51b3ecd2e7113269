/*
 * Plays rewarded ads locally against a clock that Update feeds. Requests queue their callbacks, so
 * answers come out of Update and not out of the request itself. A unit goes from Empty through
 * Loading to Ready, and back to Empty when its ad is shown. Showing fills the overlay; Update then
 * counts it down, grants the reward and closes it, while the Press methods let the player click or
 * close it earlier.
 */
#include "engine/ads/SimulatedAdNetwork.h"

#include <algorithm>

#include "engine/core/Debug.h"

namespace engine {

namespace {
constexpr int kNoFill = 204;
constexpr int kNotInitialized = -5;
constexpr int kNotReady = -24;
constexpr int kAlreadyShowing = -23;
constexpr int kDisplayFailed = -4205;
constexpr const char* kNetworkName = "Simulated";
// Real times add up in steps; a moment reached up to this much early counts as reached.
constexpr double kEpsilon = 1e-9;
}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork() : SimulatedAdNetwork(Mode::Fill, Timings{}) {}
SimulatedAdNetwork::SimulatedAdNetwork(Mode mode_) : SimulatedAdNetwork(mode_, Timings{}) {}
SimulatedAdNetwork::SimulatedAdNetwork(Mode mode_, Timings timings_) : timings(timings_), mode(mode_) {}

void SimulatedAdNetwork::InitializeSdk() {
    // Calls made while one is pending share its single Initialized event.
    if (initializing) return;
    if (sdkKey.empty()) Debug::LogWarning("Simulated ad network: no SDK key is set");
    Debug::Log(std::string("Simulated ad network: initialising with key ") + MaskSecret(sdkKey) +
               ", consent " + (hasUserConsent ? "given" : "not given") + ", mode " + AdModeName(mode));
    initializing = true;
    // A repeat after completion has no wait, yet still goes through the queue.
    const double delay = initialized ? 0.0 : timings.initSeconds;
    queue.At(now + delay, [this] {
        initializing = false;
        initialized = true;
        Initialized.Raise(AdSdkConfiguration{hasUserConsent});
    });
}

void SimulatedAdNetwork::LoadRewardedAd(const std::string& adUnitId) {
    // The unit's state stays untouched here, so the same unit can be loaded normally once
    // initialisation is done.
    if (!initialized) {
        queue.At(now, [this, adUnitId] {
            RewardedLoadFailed.Raise(adUnitId, AdErrorInfo{kNotInitialized, "SDK is not initialised"});
        });
        return;
    }
    // A unit not seen before is inserted with the zero value, which is Empty.
    UnitState& state = units[adUnitId];
    if (state != UnitState::Empty) return;  // already loading or loaded
    state = UnitState::Loading;
    // Fixed at the request: a mode change during the wait does not alter this load's result.
    const bool fills = mode != Mode::NoFill;
    queue.At(now + timings.loadSeconds, [this, adUnitId, fills] {
        if (fills) {
            units[adUnitId] = UnitState::Ready;
            RewardedLoaded.Raise(adUnitId, MakeInfo(adUnitId));
        } else {
            // Back to Empty before the event, so a handler can retry at once; in the Loading state
            // its request would be ignored.
            units[adUnitId] = UnitState::Empty;
            RewardedLoadFailed.Raise(adUnitId, AdErrorInfo{kNoFill, "No fill"});
        }
    });
}

bool SimulatedAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = units.find(adUnitId);
    return it != units.end() && it->second == UnitState::Ready;
}

void SimulatedAdNetwork::ShowRewardedAd(const std::string& adUnitId) {
    auto failLater = [this, adUnitId](int code, std::string message) {
        queue.At(now, [this, adUnitId, code, message] {
            RewardedDisplayFailed.Raise(adUnitId, AdErrorInfo{code, message}, MakeInfo(adUnitId));
        });
    };
    // The first two refusals leave a loaded ad in place. The Fail mode refusal comes after the ad
    // is used up, so the unit needs a new load.
    if (overlay.showing) return failLater(kAlreadyShowing, "Another ad is already showing");
    if (!IsRewardedAdReady(adUnitId)) return failLater(kNotReady, "No ad is loaded for this ad unit");
    units[adUnitId] = UnitState::Empty;  // a shown ad is used up
    if (mode == Mode::Fail) return failLater(kDisplayFailed, "The ad could not be displayed");

    ++showCount;
    overlay = Overlay{true, adUnitId, timings.adSeconds, false};
    shownAt = now;
    cancels = mode == Mode::Cancel;
    // Numbers this show. If the ad is closed and another one shown before the queue runs, the
    // numbers differ and the older show's display events are dropped.
    const uint64_t show = showCount;
    queue.At(now, [this, adUnitId, show] {
        if (show != showCount) return;
        const AdInfo info = MakeInfo(adUnitId);
        RewardedDisplayed.Raise(adUnitId, info);
        RewardedRevenuePaid.Raise(adUnitId, info);
    });
}

void SimulatedAdNetwork::Update(double realTime) {
    now = std::max(now, realTime);
    // Goes first so that Displayed precedes a reward or a close reached by the same jump in time.
    queue.RunDue(now);
    if (!overlay.showing) return;

    // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1, and would
    // otherwise miss a moment at 1 by a frame.
    const double elapsed = now - shownAt + kEpsilon;
    overlay.secondsLeft = std::max(0.0, timings.adSeconds - (now - shownAt));
    if (overlay.secondsLeft < kEpsilon) overlay.secondsLeft = 0;
    if (cancels) {
        // The viewer closes the ad before the countdown is over: no reward.
        if (elapsed >= std::min(timings.cancelAfterSeconds, timings.adSeconds)) {
            CloseOverlay();
            // CloseOverlay merely queues the hidden event; this second run lets it out within the
            // same Update.
            queue.RunDue(now);
        }
        return;
    }
    if (!overlay.rewardEarned && elapsed >= timings.adSeconds) {
        // Set before the event, so the reward is granted once per show.
        overlay.rewardEarned = true;
        overlay.secondsLeft = 0;
        RewardedRewardReceived.Raise(overlay.adUnitId, AdReward{"reward", 1}, MakeInfo(overlay.adUnitId));
    }
    // Reads the overlay again because a reward handler may have closed this ad or shown another,
    // which starts without a reward. With the default timings the reward comes at 5 seconds and
    // the close at 6.
    if (overlay.showing && overlay.rewardEarned && elapsed >= timings.adSeconds + timings.endCardSeconds) {
        CloseOverlay();
        queue.RunDue(now);
    }
}

void SimulatedAdNetwork::CloseOverlay() {
    if (!overlay.showing) return;
    // Copied because the overlay may already belong to another ad when the queued event runs.
    const std::string adUnitId = overlay.adUnitId;
    overlay.showing = false;
    overlay.secondsLeft = 0;
    queue.At(now, [this, adUnitId] { RewardedHidden.Raise(adUnitId, MakeInfo(adUnitId)); });
}

void SimulatedAdNetwork::PressClose() { CloseOverlay(); }

void SimulatedAdNetwork::PressAd() {
    if (!overlay.showing) return;
    const std::string adUnitId = overlay.adUnitId;
    queue.At(now, [this, adUnitId] { RewardedClicked.Raise(adUnitId, MakeInfo(adUnitId)); });
}

bool SimulatedAdNetwork::Press(Vector2 point, float screenWidth, float screenHeight) {
    if (!overlay.showing) return false;
    if (CloseButtonRect(screenWidth, screenHeight).Contains(point)) PressClose();
    else PressAd();
    return true;
}

Rect SimulatedAdNetwork::CloseButtonRect(float screenWidth, float screenHeight) {
    const float shorter = std::min(screenWidth, screenHeight);
    const float side = 0.08f * shorter;
    const float margin = 0.03f * shorter;
    // On a 1920 x 1080 screen the side is 86.4 and the margin 32.4, which puts the lower left
    // corner at (1801.2, 961.2).
    return Rect(screenWidth - margin - side, screenHeight - margin - side, side, side);
}

AdInfo SimulatedAdNetwork::MakeInfo(const std::string& adUnitId) const {
    // The id carries the show count at the time of the call: an ad loaded before the first show
    // reports simulated-0, and simulated-1 once displayed.
    return AdInfo{adUnitId, kNetworkName, "simulated-" + std::to_string(showCount), 0.0};
}

const char* AdModeName(SimulatedAdNetwork::Mode mode) {
    switch (mode) {
        case SimulatedAdNetwork::Mode::Fill: return "fill";
        case SimulatedAdNetwork::Mode::NoFill: return "nofill";
        case SimulatedAdNetwork::Mode::Fail: return "fail";
        case SimulatedAdNetwork::Mode::Cancel: return "cancel";
    }
    // Reached only with a value outside the enumerators.
    return "fill";
}

std::optional<SimulatedAdNetwork::Mode> ParseAdMode(std::string_view text, std::string& error) {
    using Mode = SimulatedAdNetwork::Mode;
    // Compares against AdModeName, so parsing and printing cannot drift apart. On a match, error
    // is left as it was.
    for (Mode m : {Mode::Fill, Mode::NoFill, Mode::Fail, Mode::Cancel})
        if (text == AdModeName(m)) return m;
    error = "unknown ad mode \"" + std::string(text) + "\" (expected fill, nofill, fail or cancel)";
    return std::nullopt;
}

}  // namespace engine
