/*
 * Runs the ad facade against scripted and simulated SDKs, stepping the engine by hand so that each
 * delay falls at a known time. The tests cover request results with their analytics lines, load
 * retries, readiness polling, log output and the start-up routine. Load retries count game time
 * while polling and start-up count real time, so several tests set timeScale to 0 to tell the two
 * apart. Where a test needs a fresh facade for another SDK, it makes a local Engine after
 * installing that SDK.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/ads/SimulatedAdNetwork.h"
#include "game/services/AttributionMetrics.h"
#include "game/services/ServicesStartup.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace {

using namespace servicestest;
using engine::ScriptedAdSdk;
using engine::SimulatedAdNetwork;
using Zelvo::AdMediation;
using Zelvo::RewardedResult;
using CB = ScriptedAdSdk::Callback;

const char* Name(RewardedResult r) {
    switch (r) {
        case RewardedResult::Rewarded: return "Rewarded";
        case RewardedResult::NotAvailable: return "NotAvailable";
        case RewardedResult::Canceled: return "Canceled";
        case RewardedResult::Failed: return "Failed";
    }
    // Reached for a value outside the enum. The switch has no default, which lets compilers warn
    // when a new result is not handled.
    return "?";
}

// What the facade told: its events and the results of requests, in order.
struct Trace {
    // Events and request results share one list, so their order relative to each other can be
    // checked.
    std::vector<std::string> events;
    // Held by reference: the facade must outlive the Trace, whose destructor still uses it.
    AdMediation& ads;
    engine::EventToken started, finished;
    explicit Trace(AdMediation& a) : ads(a) {
        started = ads.AdStarted.Add([this] { events.push_back("started"); });
        finished = ads.AdFinished.Add([this] { events.push_back("finished"); });
    }
    // The subscriptions capture this object. Tests make one Trace after another on the same
    // facade, so a handler left behind would write into a destroyed list.
    ~Trace() {
        ads.AdStarted.Remove(started);
        ads.AdFinished.Remove(finished);
    }
    // The returned handler also points at this Trace, so the Trace has to live until the result
    // arrives. The tag tells overlapping requests apart, as in "first:Rewarded".
    AdMediation::OnWatchedFn Handler(const std::string& tag = "") {
        return [this, tag](RewardedResult r) { events.push_back(tag + Name(r)); };
    }
};

class AdMediationTest : public ServicesTest {};

TEST_F(AdMediationTest, EveryResultComesExactlyOnceWithItsAnalytics) {
    struct Case {
        const char* name;
        bool ready;
        ScriptedAdSdk::ShowScript show;
        std::vector<std::string> trace;  // events and the result
        std::vector<std::string> lines;  // analytics after the request
    };
    const std::string available = AdLine("video_ads_available", "lvl_up", "success");
    const std::string started = AdLine("video_ads_started", "lvl_up", "start");
    const std::string errors = std::string("{\"event\":\"errors\",\"params\":{\"type\":\"kelvra\",\"place\":") +
                               "\"main_menu\",\"error_name\":\"on_rewarded_ad_show\"},\"time\":\"" + kTime + "\"}";
    // In the full sequence the result falls between the two events. A reward that comes 0.5 s
    // after the ad was hidden is too late and counts as canceled. A failed display leaves no watch
    // line, and a show that throws raises neither event and writes an error line in place of the
    // started one.
    const Case cases[] = {
        {"watched", true, ScriptedAdSdk::Watched(1.0), {"started", "Rewarded", "finished"},
         {available, started, AdLine("video_ads_watch", "lvl_up", "watched")}},
        {"clicked", true, ScriptedAdSdk::WatchedAndClicked(1.0), {"started", "Rewarded", "finished"},
         {available, started, AdLine("video_ads_watch", "lvl_up", "clicked")}},
        {"closed early", true, ScriptedAdSdk::ClosedEarly(0.5), {"started", "Canceled", "finished"},
         {available, started, AdLine("video_ads_watch", "lvl_up", "canceled")}},
        {"reward after hidden", true, ScriptedAdSdk::RewardAfterHidden(1.0, 0.5), {"started", "Canceled", "finished"},
         {available, started, AdLine("video_ads_watch", "lvl_up", "canceled")}},
        {"display fails at once", true, ScriptedAdSdk::DisplayFails(0), {"started", "Failed", "finished"},
         {available, started}},
        {"display fails later", true, ScriptedAdSdk::DisplayFails(1.0), {"started", "Failed", "finished"},
         {available, started}},
        {"no ad", false, ScriptedAdSdk::Watched(), {"NotAvailable"},
         {AdLine("video_ads_available", "lvl_up", "not_available")}},
        {"show throws", true, ScriptedAdSdk::Throws(), {"Failed"}, {available, errors}},
    };

    AdMediation& ads = AdMediation::Instance();
    ASSERT_TRUE(ads.InitComlite());
    MetricsLevel level("NewYork", Persistent::PlayerData());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the case before may have used up the ad or declared it
        // missing.
        sdk->SetReady(kUnit, c.ready);
        // Without an ad the show would not be played, and its script would stay queued for the
        // next case.
        if (c.ready) sdk->QueueShow(c.show);
        // All cases append to the same file, so the comparison below skips the lines that were
        // there before this request.
        const size_t linesBefore = FlushedLines().size();
        Trace trace(ads);
        ads.ShowLvlUpRewardedAd(&level, trace.Handler());
        // Either the result at once, or AdStarted at once and the result later.
        ASSERT_EQ(trace.events.size(), 1u);
        EXPECT_EQ(trace.events[0], c.trace[0]);
        // The longest script takes 1.5 s, so the remaining time would reveal a second result or a
        // late event.
        RunSeconds(5);
        EXPECT_EQ(trace.events, c.trace);
        EXPECT_FALSE(ads.AdInProgress());
        const auto lines = FlushedLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(linesBefore), lines.end()), c.lines);
    }
}

TEST_F(AdMediationTest, EveryOperationUsesItsPlacement) {
    using Show = std::function<void(AdMediation&, const MetricsLevel*, AdMediation::OnWatchedFn)>;
    // Most operations have a fixed placement; the skill operation takes it as its first argument,
    // so two skills stand in the table.
    const std::pair<Show, const char*> cases[] = {
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowResurrectRewardedAd(l, f); }, "resurrection"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowLvlUpRewardedAd(l, f); }, "lvl_up"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowExtendRoundTimeRewardedAd(l, f); }, "bonus_time"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowStartBiggerRewardedAd(l, f); }, "start_bigger"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowAddCurrencyRewardedAd(l, f); }, "add_currency"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowSkinUnlockAd(l, f); }, "skin_unlock"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowSkillRewardedAd("add_speed", l, f); }, "add_speed"},
        {[](AdMediation& a, const MetricsLevel* l, auto f) { a.ShowSkillRewardedAd("add_food", l, f); }, "add_food"},
    };
    AdMediation& ads = AdMediation::Instance();
    MetricsLevel menu("MainMenu", Persistent::PlayerData());
    std::vector<std::string> expected;
    for (const auto& [show, placement] : cases) {
        sdk->QueueShow(ScriptedAdSdk::Watched(0.2));
        int results = 0;
        show(ads, &menu, [&](RewardedResult r) {
            ++results;
            EXPECT_EQ(r, RewardedResult::Rewarded);
        });
        // Long enough for the 0.2 s ad to end and for another to load: the next request must
        // succeed although this test never sets readiness by hand.
        RunSeconds(1);
        EXPECT_EQ(results, 1) << placement;
        expected.push_back(AdLine("video_ads_available", placement, "success"));
        expected.push_back(AdLine("video_ads_started", placement, "start"));
        expected.push_back(AdLine("video_ads_watch", placement, "watched"));
    }
    // One comparison over all operations also catches extra lines and lines in the wrong order.
    EXPECT_EQ(FlushedLines(), expected);
}

TEST_F(AdMediationTest, RequestWhileAnAdIsShowingIsNotAvailable) {
    AdMediation& ads = AdMediation::Instance();
    Trace trace(ads);
    sdk->QueueShow(ScriptedAdSdk::Watched(2.0));
    ads.ShowLvlUpRewardedAd(nullptr, trace.Handler("first:"));
    // The SDK claims another ad is ready while the first plays; the flags still belong to the first.
    sdk->SetReady(kUnit, true);
    // Half a second into a two-second ad, so the second request arrives while the first is still
    // playing.
    RunSeconds(0.5);
    ads.ShowSkinUnlockAd(nullptr, trace.Handler("second:"));
    EXPECT_EQ(trace.events, (std::vector<std::string>{"started", "second:NotAvailable"}));
    // The refusal comes from the facade: the SDK was not asked to show anything for the second
    // request.
    EXPECT_EQ(sdk->showCalls, 1);
    RunSeconds(3);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"started", "second:NotAvailable", "first:Rewarded", "finished"}));
    const auto lines = FlushedLines();
    // Two lines from the first request's start, one for the refusal and one for the first ad's
    // end. The refused request writes no started line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], AdLine("video_ads_available", "skin_unlock", "not_available"));
    EXPECT_EQ(lines[3], AdLine("video_ads_watch", "lvl_up", "watched"));

    // No show is queued here, so the SDK plays its default one, which must end within the second
    // run below.
    ads.ShowSkinUnlockAd(nullptr, trace.Handler("third:"));
    RunSeconds(1);
    EXPECT_EQ(trace.events.back(), "finished") << "after the first ad, requests are served again";
    EXPECT_EQ(trace.events[trace.events.size() - 2], "third:Rewarded");
}

TEST_F(AdMediationTest, AnAdThatNeverEndsKeepsWaiting) {
    AdMediation& ads = AdMediation::Instance();
    Trace trace(ads);
    sdk->QueueShow(ScriptedAdSdk::NeverEnds());
    ads.ShowLvlUpRewardedAd(nullptr, trace.Handler());
    // Far longer than any ad in these tests, to show that the facade has no timeout of its own
    // that would end the request.
    RunSeconds(120, 0.1);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"started"}));
    EXPECT_TRUE(ads.AdInProgress());
}

TEST_F(AdMediationTest, FailedLoadsRetryWithGrowingDelaysInGameTime) {
    // Applies to each load that has no queued script, so all retries fail until the queued load
    // further down.
    sdk->defaultLoad = {{CB::LoadFailed, 0}};
    std::vector<double> loads;  // game time of each load
    // Subscribed before the facade exists, so that its very first load is recorded. Failures come
    // without delay, which makes the time of the failure the time of the load.
    sdk->RewardedLoadFailed.Add([&](const std::string&, const engine::AdErrorInfo&) { loads.push_back(engine.time.time); });
    engine.time.timeScale = 0;
    AdMediation& ads = AdMediation::Instance();
    RunSeconds(30, 0.1);
    EXPECT_EQ(loads.size(), 1u) << "a retry waits while the game is paused";
    engine.time.timeScale = 1;
    RunSeconds(200, 0.1);
    // The gaps double from 2 s and stop at 64: 2, 4, 8, 16, 32, 64, 64. The next load would come
    // at 254 s, after the 200 s of game time run here. Eight failed loads also leave the retry
    // count at 8.
    const double expected[] = {0, 2, 6, 14, 30, 62, 126, 190};
    ASSERT_EQ(loads.size(), std::size(expected));
    for (size_t i = 0; i < loads.size(); ++i) EXPECT_NEAR(loads[i], expected[i], 0.11) << i;
    EXPECT_EQ(ads.rewarded->retryAttempt, 8);

    sdk->QueueLoad({{CB::Loaded, 0}});
    // The clock stands at 200 s and the next retry is due at 254 s, so 64 s more is enough to
    // reach it.
    RunSeconds(64, 0.1);
    EXPECT_EQ(ads.rewarded->retryAttempt, 0) << "a successful load starts the count again";
    EXPECT_TRUE(ads.RewardedReady());
}

TEST_F(AdMediationTest, ReadinessIsPolledWithGrowingDelaysAndResetWhenDisabled) {
    // The ad becomes ready at 3 s, between the polls at 2 s and 6 s, so the direct question and
    // the polled state disagree for a while.
    sdk->defaultLoad = {{CB::Loaded, 3.0}};
    engine.time.timeScale = 0;  // real time: the polling goes on in a paused game
    AdMediation& ads = AdMediation::Instance();
    std::vector<std::pair<bool, double>> changes;
    ads.AdReadinessHasChanged.Add([&](bool ready) { changes.emplace_back(ready, engine.time.unscaledTime); });

    // Polls fall at 2, 6, 14 and 30 s, the gap doubling each time. Readiness is flipped between
    // polls, at 7 s and 15 s, and each change must be reported at the following poll and not at
    // the flip.
    RunSeconds(3.5, 0.05);
    EXPECT_TRUE(ads.RewardedReady()) << "asked directly";
    EXPECT_FALSE(ads.IsReadyToReward()) << "the poll after 2 s saw nothing; the next is at 6 s";
    RunSeconds(3.5, 0.05);  // 7 s
    sdk->SetReady(kUnit, false);
    RunSeconds(8, 0.05);  // 15 s: polled at 14
    sdk->SetReady(kUnit, true);
    RunSeconds(16, 0.05);  // 31 s: polled at 30
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].first);
    // The tolerance is a little over one step of 0.05 s, since a poll can run only on a frame.
    EXPECT_NEAR(changes[0].second, 6, 0.06);
    EXPECT_FALSE(changes[1].first);
    EXPECT_NEAR(changes[1].second, 14, 0.06);
    EXPECT_TRUE(changes[2].first);
    EXPECT_NEAR(changes[2].second, 30, 0.06);

    ads.SetEnabled(false);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FALSE(changes[3].first) << "disabling while ready reports not ready at once";
    EXPECT_FALSE(ads.IsReadyToReward());
    // The poll after 30 s would have come at 62 s. This run goes from 31 s to about 101 s, so a
    // timer still alive would have fired.
    RunSeconds(70, 0.1);
    EXPECT_EQ(changes.size(), 4u) << "no polling while disabled";
    ads.SetEnabled(true);
    ASSERT_EQ(changes.size(), 5u) << "enabling polls at once";
    // Reported inside SetEnabled itself, as no frame runs between the call and this check.
    EXPECT_TRUE(changes[4].first);
    ads.AdReadinessHasChanged.Clear();  // `changes` goes before the facade
}

TEST_F(AdMediationTest, OneFacadePerRunKeptAcrossSceneLoads) {
    engine.RegisterScene("A", [](engine::Engine& e, const engine::Scene&) { e.CreateGameObject("a"); });
    engine.RegisterScene("B", [](engine::Engine& e, const engine::Scene&) { e.CreateGameObject("b"); });
    engine.LoadSceneNow("A");
    // Created while the first scene is open, so loading the second would destroy it if it were not
    // kept across loads.
    AdMediation& ads = AdMediation::Instance();
    EXPECT_EQ(ads.gameObject().name, "AdMediation");
    engine.LoadSceneNow("B");
    Frames(2);
    EXPECT_EQ(&AdMediation::Instance(), &ads);
    EXPECT_EQ(engine::FindObjectsOfType<AdMediation>().size(), 1u);
    EXPECT_EQ(sdk->initCalls, 1);
    EXPECT_EQ(sdk->sdkKey, kSdkKey) << "the key comes from the settings";
    // A single load request over both scenes shows that the scene change did not start the loading
    // again.
    EXPECT_EQ(sdk->requestedUnits, std::vector<std::string>{kUnit});
}

TEST_F(AdMediationTest, DiagnosticLinesGoThroughTheConsoleOnlyWhenSwitchedOn) {
    auto run = [&] {
        // Replaces the fixture's member too, because the scripts queued below must reach the SDK
        // that the new facade uses.
        sdk = std::make_shared<ScriptedAdSdk>();
        engine::Ads::SetSdk(sdk);
        engine::Engine local;  // a fresh facade in a fresh run
        sdk->QueueLoad({{CB::LoadFailed, 0}});
        AdMediation& ads = AdMediation::Instance();
        // The first load has just failed, so this request takes the "not ready" path. The empty
        // handler means that the facade must cope with having nobody to tell.
        ads.ShowLvlUpRewardedAd(nullptr, {});
        // 130 steps are about 2.17 s, just past the 2 s retry, so an ad is loaded for the next
        // request.
        for (int i = 0; i < 130; ++i) local.Step(1.0 / 60);
        sdk->QueueShow(ScriptedAdSdk::Watched(0.1));
        ads.ShowLvlUpRewardedAd(nullptr, {});
        // Half a second covers the 0.1 s ad and the 0.05 s wait that follows it.
        for (int i = 0; i < 30; ++i) local.Step(1.0 / 60);
        ads.OnApplicationFocus(true);
    };
    // On for both runs, so the silence of the first can come only from the facade's own switch.
    Zelvo::Console::useDebugLog = true;
    {
        engine::LogCapture quiet;
        run();
        EXPECT_FALSE(quiet.Contains("RewardedAd")) << "the switch is off";
    }
    AdMediation::log = true;
    engine::LogCapture log;
    run();
    // Local time of the pinned clock (UTC+3).
    EXPECT_TRUE(log.Contains("[15:00:00.500] RewardedAd [lvl_up] not ready"));
    EXPECT_TRUE(log.Contains("Load RewardedAd: " + kUnit));
    EXPECT_TRUE(log.Contains("RewardedAd failed to load: [AdError code: 204, message: No fill]. Retrying in 2s..."));
    EXPECT_TRUE(log.Contains("RewardedAd loaded: "));
    EXPECT_TRUE(log.Contains("Show RewardedAd: lvl_up"));
    EXPECT_TRUE(log.Contains("Wait 0.05s"));
    EXPECT_TRUE(log.Contains("RewardedAd received reward: "));
    EXPECT_TRUE(log.Contains("RewardedAd dismissed: "));
    EXPECT_TRUE(log.Contains("Rewarded[lvl_up]=True"));
    EXPECT_TRUE(log.Contains("Focused changed: True"));
    // The SDK key must not appear in any captured line, whatever wrote it.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find(kSdkKey), std::string::npos) << e.text;
}

// The real-time network behind the facade, mode by mode, in a paused game.
TEST_F(AdMediationTest, SimulatedNetworkModesThroughTheFacade) {
    struct Case {
        SimulatedAdNetwork::Mode mode;
        double closeAfter;  // < 0: nobody presses close
        RewardedResult result;
        double resultAt;  // seconds after the request
    };
    // A full view takes 6 s, and closing at 2 s cancels it. With no fill the answer comes inside
    // the request call, while a failed show still takes about 0.1 s.
    const Case cases[] = {
        {SimulatedAdNetwork::Mode::Fill, -1, RewardedResult::Rewarded, 6.0},
        {SimulatedAdNetwork::Mode::Fill, 2.0, RewardedResult::Canceled, 2.0},
        {SimulatedAdNetwork::Mode::NoFill, -1, RewardedResult::NotAvailable, 0.0},
        {SimulatedAdNetwork::Mode::Fail, -1, RewardedResult::Failed, 0.1},
        {SimulatedAdNetwork::Mode::Cancel, -1, RewardedResult::Canceled, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::AdModeName(c.mode)) + (c.closeAfter >= 0 ? " closed early" : ""));
        auto network = std::make_shared<SimulatedAdNetwork>(c.mode);
        engine::Ads::SetSdk(network);
        engine::Engine local;
        // Game time stands still, so loading, showing and the facade's wait must all run on real
        // time to finish.
        local.time.timeScale = 0;
        auto run = [&](double seconds) {
            for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) local.Step(0.05);
        };
        AdMediation& ads = AdMediation::Instance();
        // Just past the network's one-second initialisation but before its ad has loaded, so the
        // facade is initialised and still has nothing to show.
        run(1.1);
        EXPECT_TRUE(ads.InitComlite()) << "initialised after a second of real time";
        EXPECT_FALSE(ads.RewardedReady());
        run(3.0);
        EXPECT_EQ(ads.RewardedReady(), c.mode != SimulatedAdNetwork::Mode::NoFill);

        std::vector<std::pair<RewardedResult, double>> results;
        const double askedAt = local.time.unscaledTime;
        ads.ShowLvlUpRewardedAd(nullptr, [&](RewardedResult r) { results.emplace_back(r, local.time.unscaledTime); });
        int second = 0;
        // Asked before any frame runs, so the refusal must come synchronously. With no fill it is
        // refused for lack of an ad, in the other modes because the first request is in progress.
        ads.ShowLvlUpRewardedAd(nullptr, [&](RewardedResult r) {
            ++second;
            EXPECT_EQ(r, RewardedResult::NotAvailable) << "one ad at a time";
        });
        EXPECT_EQ(second, 1);
        if (c.closeAfter >= 0) {
            run(c.closeAfter);
            EXPECT_TRUE(network->IsShowing());
            // Time left on the ad proves that the press below interrupts it, which is why the
            // result is canceled and not rewarded.
            EXPECT_GT(network->SecondsLeft(), 0);
            network->PressClose();
        }
        // Outlasts the 6 s ad, so that a second result for the same request would be counted as
        // well.
        run(10);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].first, c.result);
        // The wait adds 0.05 s and a frame or two.
        const bool atOnce = c.result == RewardedResult::NotAvailable;
        // An immediate answer shares the clock value of the request, so almost no tolerance is
        // allowed there.
        EXPECT_NEAR(results[0].second - askedAt, c.resultAt, atOnce ? 1e-9 : 0.2);
        EXPECT_FALSE(network->IsShowing());
    }
}

// A component to run the start-up routine on, as the menu's entry does.
class Host : public engine::Component {};

TEST_F(AdMediationTest, StartUpWaitsForTheSdkAndTwoSecondsOfRealTime) {
    sdk->initDelay = 1.5;
    engine.time.timeScale = 0;
    Host* host = engine.CreateGameObject("Entry")->AddComponent<Host>();
    engine::LogCapture log;
    const engine::RoutineHandle startup = host->StartRoutine(Zelvo::InitOutsideServices());
    double initAt = -1, servicesAt = -1;
    // At most 100 steps of 0.05 s, or 5 s, so a start-up that hangs fails the checks below and
    // does not block the test run.
    for (int i = 0; i < 100 && servicesAt < 0; ++i) {
        engine.Step(0.05);
        if (initAt < 0 && AdMediation::Instance().InitComlite()) initAt = engine.time.unscaledTime;
        // The routine creates this object after its waits, so its first appearance marks the
        // moment the services start.
        if (engine::FindObjectOfType<Zelvo::Metrics>()) servicesAt = engine.time.unscaledTime;
    }
    EXPECT_NEAR(initAt, 1.5, 0.06);
    // 1.5 s for the SDK plus 2 s of waiting. The tolerance is twice that of the check above,
    // because each of the two waits can end up to a frame late.
    EXPECT_NEAR(servicesAt, 3.5, 0.11);
    EXPECT_FALSE(startup.IsRunning());
    EXPECT_NE(engine::FindObjectOfType<AttributionMetrics>(), nullptr);
    EXPECT_NE(engine::FindObjectOfType<AppActivation>(), nullptr);
    EXPECT_TRUE(log.Contains("Metrics initialized"));
    EXPECT_EQ(engine.time.time, 0.0) << "the game stayed paused throughout";
}

TEST_F(AdMediationTest, StartUpWaitsForEverWhenTheSdkNeverReports) {
    // A negative delay makes the scripted SDK never report that it is initialised.
    sdk->initDelay = -1;
    Host* host = engine.CreateGameObject("Entry")->AddComponent<Host>();
    const engine::RoutineHandle startup = host->StartRoutine(Zelvo::InitOutsideServices());
    RunSeconds(120, 0.1);
    // Start-up has no timeout: after two minutes the routine is still waiting and the metrics
    // object has not been created.
    EXPECT_TRUE(startup.IsRunning());
    EXPECT_EQ(engine::FindObjectOfType<Zelvo::Metrics>(), nullptr);
    EXPECT_FALSE(AdMediation::Instance().InitComlite());
}

}  // namespace
