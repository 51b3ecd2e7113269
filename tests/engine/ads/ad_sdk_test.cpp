/*
 * Drives two ad SDKs, the simulated network and the scripted one, through load, show and close by
 * hand-fed clock times, and checks which callbacks come, in what order and when. Recorder
 * subscribes to an SDK's events and stamps each one with the SDK's own clock; RunTo moves that
 * clock, and Prepare brings a simulated network to the point where a load has been answered. The
 * expected times therefore build on one another: initialised at 1.0, load answered at 4.0, and a
 * show counted from there. The last test instead installs a counting SDK in the engine and checks
 * that frames drive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ads/AdSdk.h"
#include "engine/ads/ScriptedAdSdk.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Debug.h"
#include "tests/support/Fixtures.h"

namespace {

using namespace engine;
using Mode = SimulatedAdNetwork::Mode;

// Every callback of an SDK as "name" (and the time of the SDK's clock when it came).
struct Recorder {
    // Runs parallel to times: entry i of both belongs to the same callback, so they must be
    // cleared together.
    std::vector<std::string> calls;
    std::vector<double> times;

    // A template because the simulated and the scripted SDK are both recorded; it needs only their
    // events and Now().
    template <class Sdk>
    explicit Recorder(Sdk& sdk) {
        // Each handler keeps a copy of this lambda, and with it the recorder's address and a
        // reference to the SDK. Nothing here unsubscribes, so the recorder must stay where it was
        // built, neither copied nor moved, for as long as the SDK may raise callbacks.
        auto add = [this, &sdk](const char* name) {
            calls.push_back(name);
            times.push_back(sdk.Now());
        };
        sdk.Initialized.Add([add](const AdSdkConfiguration&) { add("initialized"); });
        sdk.RewardedLoaded.Add([add](const std::string&, const AdInfo&) { add("loaded"); });
        // A load that found no ad is told from other load failures by its message alone, so the
        // exact text "No fill" matters here.
        sdk.RewardedLoadFailed.Add([add](const std::string&, const AdErrorInfo& e) {
            add(e.message == "No fill" ? "loadFailed:nofill" : "loadFailed");
        });
        sdk.RewardedDisplayed.Add([add](const std::string&, const AdInfo&) { add("displayed"); });
        sdk.RewardedDisplayFailed.Add(
            [add](const std::string&, const AdErrorInfo&, const AdInfo&) { add("displayFailed"); });
        sdk.RewardedClicked.Add([add](const std::string&, const AdInfo&) { add("clicked"); });
        sdk.RewardedHidden.Add([add](const std::string&, const AdInfo&) { add("hidden"); });
        sdk.RewardedRewardReceived.Add(
            [add](const std::string&, const AdReward&, const AdInfo&) { add("reward"); });
        sdk.RewardedRevenuePaid.Add([add](const std::string&, const AdInfo&) { add("revenue"); });
    }
    // Gives the time of the first callback of that name, or NAN if there was none. NAN fails every
    // EXPECT_NEAR, so a missing callback cannot pass as an early one; tests for absence ask
    // std::isnan.
    double TimeOf(const std::string& name) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return times[i];
        return NAN;
    }
};

const std::string kUnit = "0123456789abcdef";

// Runs the SDK's clock from its current time to `until` in steps of 0.1 s.
template <class Sdk>
void RunTo(Sdk& sdk, double until) {
    // The first step repeats the current time, so callbacks already due arrive at that time. The
    // 1e-9 absorbs the rounding of repeated additions of 0.1, and the last Update lands exactly on
    // `until`. That Update is unconditional, so `until` must not lie before the current time.
    for (double t = sdk.Now(); t < until + 1e-9; t += 0.1) sdk.Update(t);
    sdk.Update(until);
}

// An initialised network with a loaded ad (as far as the mode lets it load).
void Prepare(SimulatedAdNetwork& sdk) {
    // The load has to wait for initialisation, which answers at about 1.0; asked earlier it would
    // fail. A load asked at 1.0 takes three seconds, hence the run to 4.0.
    sdk.SetSdkKey(std::string(86, 'k'));
    sdk.InitializeSdk();
    RunTo(sdk, 1.0);
    sdk.LoadRewardedAd(kUnit);
    RunTo(sdk, 4.0);
}

TEST(SimulatedAdNetworkTest, FourModesFromLoadToClose) {
    struct Case {
        // NoFill already fails at the load, while Fail loads an ad and only then refuses to
        // display it. Cancel differs from Fill by the missing reward: revenue is paid in both.
        Mode mode;
        bool ready;
        std::vector<std::string> afterShow;
    };
    const Case cases[] = {
        {Mode::Fill, true, {"displayed", "revenue", "reward", "hidden"}},
        {Mode::NoFill, false, {"displayFailed"}},
        {Mode::Fail, true, {"displayFailed"}},
        {Mode::Cancel, true, {"displayed", "revenue", "hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AdModeName(c.mode));
        SimulatedAdNetwork sdk(c.mode);
        Recorder rec(sdk);
        Prepare(sdk);
        // An ASSERT, because the lines below index the first two entries.
        ASSERT_GE(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[0], "initialized");
        EXPECT_NEAR(rec.TimeOf("initialized"), 1.0, 0.11);
        EXPECT_EQ(rec.calls[1], c.ready ? "loaded" : "loadFailed:nofill");
        EXPECT_NEAR(rec.times[1], 4.0, 0.11) << "a load takes three seconds";
        EXPECT_EQ(sdk.IsRewardedAdReady(kUnit), c.ready);

        // Emptied so that the comparison with afterShow sees only what the show brings.
        rec.calls.clear();
        rec.times.clear();
        sdk.ShowRewardedAd(kUnit);
        EXPECT_FALSE(sdk.IsRewardedAdReady(kUnit)) << "a shown ad is used up";
        // A full ad shown at 4.0 is over at about 10.0, so 15.0 leaves room for a callback too
        // many to turn up.
        RunTo(sdk, 15.0);
        EXPECT_EQ(rec.calls, c.afterShow);
        EXPECT_FALSE(sdk.IsShowing());
    }
}

TEST(SimulatedAdNetworkTest, CountdownRewardAndEndCard) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    Prepare(sdk);
    sdk.ShowRewardedAd(kUnit);
    EXPECT_TRUE(sdk.IsShowing()) << "the overlay is up at once";
    EXPECT_EQ(sdk.CurrentOverlay().adUnitId, kUnit);
    RunTo(sdk, 6.5);
    // The show began at 4.0 and counts down five seconds, to 9.0: at 6.5 there are 2.5 left.
    EXPECT_NEAR(sdk.SecondsLeft(), 2.5, 1e-6);
    EXPECT_FALSE(sdk.CurrentOverlay().rewardEarned);
    RunTo(sdk, 9.0);
    EXPECT_TRUE(sdk.CurrentOverlay().rewardEarned);
    EXPECT_EQ(sdk.SecondsLeft(), 0.0);
    EXPECT_TRUE(sdk.IsShowing()) << "the end card stays a second";
    EXPECT_NEAR(rec.TimeOf("reward"), 9.0, 0.11);
    RunTo(sdk, 10.5);
    EXPECT_FALSE(sdk.IsShowing());
    EXPECT_NEAR(rec.TimeOf("hidden"), 10.0, 0.11);
}

TEST(SimulatedAdNetworkTest, ClosingEarlyEarnsNothingAndTapsAreRouted) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    Prepare(sdk);
    sdk.ShowRewardedAd(kUnit);
    RunTo(sdk, 5.0);

    // The button is a square of 57.6, which is 8% of the height 720, and keeps a margin of 21.6,
    // or 3%, to the edges where x and y are largest.
    const Rect close = SimulatedAdNetwork::CloseButtonRect(1280, 720);
    EXPECT_NEAR(close.width, 57.6f, 1e-3);
    EXPECT_NEAR(close.xMax(), 1280 - 21.6f, 1e-3);
    EXPECT_NEAR(close.yMax(), 720 - 21.6f, 1e-3);
    EXPECT_TRUE(sdk.Press(Vector2(640, 360), 1280, 720)) << "a tap on the ad is a click";
    EXPECT_TRUE(sdk.IsShowing());
    sdk.Press(close.center(), 1280, 720);
    EXPECT_FALSE(sdk.IsShowing()) << "the overlay goes at once";
    // Press reports whether the overlay took the tap; with the overlay gone the same point is no
    // longer its business.
    EXPECT_FALSE(sdk.Press(close.center(), 1280, 720)) << "nothing showing";
    // Runs past 9.0 and 10.0, when the reward and the automatic close would have come, to show
    // that the early close called both off and that hidden comes once.
    RunTo(sdk, 20.0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"initialized", "loaded", "displayed", "revenue", "clicked", "hidden"}));
}

TEST(SimulatedAdNetworkTest, CloseAfterTheRewardKeepsIt) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    Prepare(sdk);
    sdk.ShowRewardedAd(kUnit);
    // 9.2 lies between the reward at 9.0 and the automatic close at 10.0.
    RunTo(sdk, 9.2);
    sdk.PressClose();
    EXPECT_TRUE(std::isnan(rec.TimeOf("hidden"))) << "hidden comes with the next update";
    // A single Update instead of RunTo, which would first update at 9.2 again and so deliver
    // hidden with that time.
    sdk.Update(9.25);
    EXPECT_DOUBLE_EQ(rec.TimeOf("hidden"), 9.25);
    EXPECT_FALSE(std::isnan(rec.TimeOf("reward")));
}

TEST(SimulatedAdNetworkTest, ShowWithoutAdOrOverAnotherFailsToDisplay) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    Prepare(sdk);
    sdk.ShowRewardedAd("ffffffffffffffff");  // nothing loaded for that unit
    sdk.ShowRewardedAd(kUnit);
    sdk.ShowRewardedAd(kUnit);  // over the one showing
    RunTo(sdk, 4.1);
    // The order follows the three calls: the unknown unit fails, the loaded ad displays and pays,
    // and the second show of the same unit fails.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"initialized", "loaded", "displayFailed", "displayed", "revenue",
                                                   "displayFailed"}));
    EXPECT_TRUE(sdk.IsShowing()) << "the first ad plays on";
}

TEST(SimulatedAdNetworkTest, ModeAppliesToLaterRequests) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    sdk.InitializeSdk();
    RunTo(sdk, 1.0);
    sdk.LoadRewardedAd(kUnit);
    sdk.SetMode(Mode::NoFill);
    RunTo(sdk, 4.0);
    EXPECT_TRUE(sdk.IsRewardedAdReady(kUnit)) << "the load was asked in fill mode";
    sdk.LoadRewardedAd(kUnit);  // already loaded: nothing happens
    // The mode is NoFill by now, so a load really made at 4.0 would report a failure at about 7.0.
    // Silence until 8.0 proves the request was ignored.
    RunTo(sdk, 8.0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"initialized", "loaded"}));
    sdk.InitializeSdk();
    // A tenth of a second is enough the second time, where the first initialisation took a full
    // one.
    RunTo(sdk, 8.1);
    EXPECT_EQ(rec.calls.back(), "initialized") << "asking again reports again, at once";
}

TEST(SimulatedAdNetworkTest, LoadBeforeInitialisationFails) {
    SimulatedAdNetwork sdk;
    Recorder rec(sdk);
    sdk.LoadRewardedAd(kUnit);
    RunTo(sdk, 0.1);
    // The plain failure, not the "No fill" one: asking too early is a different error from having
    // no ad.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"loadFailed"}));
}

TEST(SimulatedAdNetworkTest, KeyIsNeverLoggedInFull) {
    // 4 + 80 + 2 makes the 86 characters the log line reports.
    const std::string key = "Ab3_" + std::string(80, 'x') + "-Z";
    LogCapture log;
    SimulatedAdNetwork sdk;
    sdk.SetSdkKey(key);
    sdk.InitializeSdk();
    ASSERT_TRUE(log.Contains("Ab3_**** (86 characters)"));
    // Looks in every captured entry for 20 characters from behind the visible prefix, so a partly
    // printed key is caught too.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find(key.substr(4, 20)), std::string::npos) << e.text;
    EXPECT_EQ(MaskSecret("short"), "**** (5 characters)");
    EXPECT_EQ(MaskSecret(""), "(empty)");
}

TEST(SimulatedAdNetworkTest, ParseModeWords) {
    // The words must match exactly: other case, a hyphen, a trailing space and the empty text are
    // all refused.
    const std::pair<const char*, std::optional<Mode>> cases[] = {
        {"fill", Mode::Fill},   {"nofill", Mode::NoFill}, {"fail", Mode::Fail}, {"cancel", Mode::Cancel},
        {"Fill", std::nullopt}, {"no-fill", std::nullopt}, {"", std::nullopt}, {"fill ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        auto mode = ParseAdMode(text, error);
        EXPECT_EQ(mode, expected) << text;
        if (!expected) {
            EXPECT_EQ(error, "unknown ad mode \"" + std::string(text) + "\" (expected fill, nofill, fail or cancel)");
        } else {
            // Name and parser must stay inverse, or a printed mode could not be read back.
            EXPECT_EQ(std::string(AdModeName(*mode)), text);
        }
    }
}

TEST(ScriptedAdSdkTest, AnswersAtOnceOrAfterTheirDelay) {
    using CB = ScriptedAdSdk::Callback;
    ScriptedAdSdk sdk;
    Recorder rec(sdk);
    sdk.initDelay = 0.5;
    // Queued answers are used up in order, one for each load call.
    sdk.QueueLoad({{CB::LoadFailed, 0}});
    sdk.QueueLoad({{CB::Loaded, 1.0}});
    sdk.InitializeSdk();
    EXPECT_TRUE(rec.calls.empty());
    RunTo(sdk, 0.5);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"initialized"}));

    sdk.LoadRewardedAd(kUnit);
    EXPECT_EQ(rec.calls.back(), "loadFailed:nofill") << "a zero delay answers inside the call";
    sdk.LoadRewardedAd(kUnit);
    // The second load was asked at 0.5 with a delay of 1.0, so it is due at 1.5 and still open at
    // 1.4.
    RunTo(sdk, 1.4);
    EXPECT_FALSE(sdk.IsRewardedAdReady(kUnit));
    RunTo(sdk, 1.5);
    EXPECT_TRUE(sdk.IsRewardedAdReady(kUnit));
    sdk.LoadRewardedAd(kUnit);  // queue empty: the default answer, loaded at once
    EXPECT_EQ(sdk.loadCalls, 3);

    // The throwing show takes one script from the queue and counts as a call, which is why
    // showCalls ends at 2.
    sdk.QueueShow(ScriptedAdSdk::Throws());
    EXPECT_THROW(sdk.ShowRewardedAd(kUnit), std::runtime_error);
    sdk.QueueShow(ScriptedAdSdk::RewardAfterHidden(1.0, 0.5));
    rec.calls.clear();
    sdk.ShowRewardedAd(kUnit);
    EXPECT_FALSE(sdk.IsRewardedAdReady(kUnit));
    // From 1.5 the script's 1.0 and 0.5 seconds end at 3.0. The reward arrives after hidden, an
    // order that game code listening to these events has to cope with.
    RunTo(sdk, 3.0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"displayed", "hidden", "reward"}));
    EXPECT_EQ(sdk.showCalls, 2);
}

// Counts how often the engine drives the SDK.
class CountingSdk final : public AdSdk {
public:
    void SetSdkKey(const std::string&) override {}
    void SetHasUserConsent(bool) override {}
    bool HasUserConsent() const override { return false; }
    void InitializeSdk() override {}
    bool IsInitialized() const override { return false; }
    void LoadRewardedAd(const std::string&) override {}
    bool IsRewardedAdReady(const std::string&) const override { return false; }
    void ShowRewardedAd(const std::string&) override {}
    void Update(double realTime) override { times.push_back(realTime); }
    // The time passed to each Update, so its size is the number of updates.
    std::vector<double> times;
};

class AdsPumpTest : public testsupport::EngineTest {
protected:
    // The installed SDK is static state of Ads and would otherwise stay in place for the next
    // test.
    void TearDown() override { Ads::SetSdk(nullptr); }
};

TEST_F(AdsPumpTest, EngineDrivesTheInstalledSdkOnceAFrameInRealTime) {
    auto sdk = std::make_shared<CountingSdk>();
    Ads::SetSdk(sdk);
    engine.Service<AdSdkPump>();
    // Asking for the service again must give the same pump. A second one would update the SDK
    // twice a frame and leave six entries instead of three.
    engine.Service<AdSdkPump>();
    engine.time.timeScale = 0;
    Frames(3, 0.25);
    ASSERT_EQ(sdk->times.size(), 3u);
    EXPECT_DOUBLE_EQ(sdk->times[2], 0.75) << "unscaled time, also while the game is paused";
    Ads::SetSdk(nullptr);
    EXPECT_NE(dynamic_cast<SimulatedAdNetwork*>(&Ads::Sdk()), nullptr) << "the default is the simulated network";
    EXPECT_EQ(AdModeName(dynamic_cast<SimulatedAdNetwork&>(Ads::Sdk()).GetMode()), std::string("fill"));
}

}  // namespace
