#pragma once
// The ad network the game ships with: everything happens locally. Initialising and loading take
// a few seconds of real time; a shown ad is a full-screen overlay with a countdown and a close
// button. Watching to the end of the countdown earns the reward, then the ad closes by itself
// after a short end card (or when the close button is pressed). Closing before the end of the
// countdown earns nothing.
//
// The mode decides how requests made from now on are answered:
//   fill    loads succeed, ads play as described above
//   nofill  loads fail with "No fill" (so no ad is ever ready)
//   fail    loads succeed, showing fails with a display error
//   cancel  loads succeed, the ad is closed by the viewer before the countdown ends
//
// A window-mode renderer draws the overlay from CurrentOverlay() and CloseButtonRect() and
// routes taps to Press(), PressClose() or PressAd().
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ads/AdCallbackQueue.h"
#include "engine/ads/AdSdk.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

class SimulatedAdNetwork final : public AdSdk {
public:
    enum class Mode { Fill, NoFill, Fail, Cancel };

    // Seconds of real time.
    struct Timings {
        double initSeconds = 1.0;
        double loadSeconds = 3.0;
        double adSeconds = 5.0;           // the countdown
        double endCardSeconds = 1.0;      // after the reward, before the ad closes by itself
        double cancelAfterSeconds = 2.0;  // "cancel" mode: when the viewer closes the ad
    };

    struct Overlay {
        bool showing = false;
        std::string adUnitId;
        double secondsLeft = 0;   // of the countdown; 0 once the reward is earned
        bool rewardEarned = false;
    };

    SimulatedAdNetwork();
    explicit SimulatedAdNetwork(Mode mode);
    SimulatedAdNetwork(Mode mode, Timings timings);

    void SetMode(Mode value) { mode = value; }
    Mode GetMode() const { return mode; }
    Timings timings;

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

    // ---- the overlay
    const Overlay& CurrentOverlay() const { return overlay; }
    bool IsShowing() const { return overlay.showing; }
    double SecondsLeft() const { return overlay.secondsLeft; }
    // The close button in screen pixels (origin bottom left, y up): a square in the top right
    // corner, 8% of the shorter side, 3% of it from both edges.
    static Rect CloseButtonRect(float screenWidth, float screenHeight);
    // The viewer closes the ad: the overlay goes at once, "hidden" follows at the next Update.
    void PressClose();
    // The viewer taps the ad itself: "clicked" at the next Update.
    void PressAd();
    // A tap at a screen point: on the close button -> PressClose, elsewhere -> PressAd. False
    // when no ad is showing.
    bool Press(Vector2 point, float screenWidth, float screenHeight);

    double Now() const { return now; }

private:
    enum class UnitState { Empty, Loading, Ready };

    AdInfo MakeInfo(const std::string& adUnitId) const;
    void CloseOverlay();

    Mode mode;
    std::string sdkKey;
    bool hasUserConsent = false;
    bool initialized = false;
    bool initializing = false;
    double now = 0;
    std::map<std::string, UnitState> units;
    AdCallbackQueue queue;

    Overlay overlay;
    double shownAt = 0;
    bool cancels = false;  // the shown ad was requested in "cancel" mode
    uint64_t showCount = 0;
};

const char* AdModeName(SimulatedAdNetwork::Mode mode);
// "fill", "nofill", "fail" or "cancel" (exactly, lower case). Anything else: nullopt and `error`
// says what was wrong and what is accepted.
std::optional<SimulatedAdNetwork::Mode> ParseAdMode(std::string_view text, std::string& error);

}  // namespace engine
