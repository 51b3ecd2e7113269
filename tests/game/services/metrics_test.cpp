/*
 * Raises analytics events through the static Metrics calls and compares what lands in the
 * analytics file with lines written out by hand, down to key order. The later tests cover the
 * services around it: attribution callbacks, app activation through the social SDK, and the
 * loading of service settings from a data file and the environment. Much of what they touch is
 * shared by the process (the current SDKs, the console flags, the resource root, environment
 * variables), so the settings tests put back the root and the variables they set.
 */
#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "game/services/AttributionMetrics.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace {

using namespace servicestest;
using Zelvo::Metrics;

// The whole expected line of a level event. The number fills both level_number and level_count,
// and extra lands inside params after level_type, so it has to begin with its own comma.
std::string Level(const std::string& event, int number, const std::string& name, int loop,
                  const std::string& extra = "") {
    const std::string n = std::to_string(number);
    return "{\"event\":\"" + event + "\",\"params\":{\"level_number\":" + n + ",\"level_name\":\"" + name +
           "\",\"level_count\":" + n + ",\"level_diff\":\"normal\",\"level_loop\":" + std::to_string(loop) +
           ",\"level_type\":\"normal\"" + extra + "},\"time\":\"" + kTime + "\"}";
}

class MetricsTest : public ServicesTest {};

// Plays three battles on the shared profile and compares the whole file after each event, so a
// missing, late or repeated line fails at the battle that caused it. The loop is (battle + 1) / 2
// in whole numbers: battles 1 and 2 are loop 1, battle 3 is loop 2.
TEST_F(MetricsTest, LevelEventsCountTheProfilesGames) {
    PlayerData& profile = Persistent::PlayerData();
    std::vector<std::string> expected;
    for (int battle = 1; battle <= 3; ++battle) {
        MetricsLevel level(LevelName(battle == 3 ? "Village" : "NewYork").Name(), profile);
        level.Start();
        Metrics::LevelStart(level);
        expected.push_back(Level("level_start", battle, level.Name(), (battle + 1) / 2));
        EXPECT_EQ(FileLines(), expected) << "level_start is sent at once";
        // Battle 2 is the one won: its line ends with result win, time 92, progress 40 and
        // continue 1.
        level.Finish(battle == 2 ? "win" : "lose", battle == 2, 90 + battle, 40, battle - 1);
        Metrics::LevelFinish(level);
        expected.push_back(Level("level_finish", battle, level.Name(), (battle + 1) / 2,
                                 ",\"result\":\"" + level.Result() + "\",\"time\":" + std::to_string(90 + battle) +
                                     ",\"progress\":40,\"continue\":" + std::to_string(battle - 1)));
        EXPECT_EQ(FileLines(), expected) << "so is level_finish";
    }
    // The third battle: number 3, count 3, loop 2, in the Village.
    EXPECT_EQ(expected[4], Level("level_start", 3, "Village", 2));
    EXPECT_EQ(profile.gamesPlayed, 3);
    // Looks in the stored text and not in the profile object, so a count raised in memory but not
    // saved would fail here.
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"gamesPlayed\":3"), std::string::npos)
        << "Start saves the profile";
}

// Checks the level record with a profile of its own: 4 games played give number and count 4 and
// loop 2, as (4 + 1) / 2 is 2 in whole numbers.
TEST_F(MetricsTest, LevelRecordAndNames) {
    PlayerData profile;
    profile.gamesPlayed = 4;
    MetricsLevel level("MainMenu", profile);
    EXPECT_EQ(level.Number(), 4);
    EXPECT_EQ(level.Count(), 4);
    EXPECT_EQ(level.Loop(), 2);
    EXPECT_EQ(level.Diff(), "normal");
    EXPECT_EQ(level.Type(), "normal");
    level.Finish("win", true, 120, 100, 2);
    EXPECT_TRUE(level.won);
    EXPECT_EQ(level.Result(), "win");
    EXPECT_EQ(level.Time(), 120);
    EXPECT_EQ(level.Progress(), 100);
    EXPECT_EQ(level.Continue(), 2);

    EXPECT_EQ(LevelName("NewYork").Id(), 1);
    EXPECT_EQ(LevelName("Village").Id(), 2);
    EXPECT_EQ(LevelName("Village").Name(), "Village");
    // LevelName refuses a name that is no city, while MetricsLevel above took the same name as it
    // came.
    EXPECT_THROW(LevelName("MainMenu"), std::invalid_argument);
}

// Every event is on disk the moment it is raised: a crash right after loses none.
TEST_F(MetricsTest, OtherEventsWithTheirKeysAreOnDiskWhenRaised) {
    // Line i here is what call i of the raise table below must write, so the two lists have to
    // stay in the same order.
    const std::vector<std::string> expected{
        AdLine("video_ads_available", "lvl_up", "success"),
        AdLine("video_ads_started", "lvl_up", "fail"),
        AdLine("video_ads_available", "resurrection", "not_available", false),
        AdLine("video_ads_watch", "resurrection", "canceled", false),
        "{\"event\":\"rate_us\",\"params\":{\"show_reason\":\"new_player\",\"rate_result\":4},\"time\":\"" + kTime + "\"}",
        "{\"event\":\"skin_unlock\",\"params\":{\"skin_name\":\"Skin_Cat\",\"unlock_type\":\"specific_currency\"},"
        "\"time\":\"" + kTime + "\"}",
        "{\"event\":\"errors\",\"params\":{\"type\":\"kelvra\",\"place\":\"main_menu\",\"error_name\":"
        "\"on_rewarded_ad_show\"},\"time\":\"" + kTime + "\"}",
    };
    const std::function<void()> raise[] = {
        [] { Metrics::VideoAdsAvailable("rewarded", "lvl_up", true); },
        [] { Metrics::VideoAdsStarted("rewarded", "lvl_up", false); },
        [] {
            // The override stays in force for the next call too, which is why both resurrection
            // lines expect no connection.
            engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::NotReachable);
            Metrics::VideoAdsAvailable("rewarded", "resurrection", false);
        },
        [] { Metrics::VideoAdsWatched("rewarded", "resurrection", "canceled", nullptr); },
        [] {
            // Brings the connection back, so the events from here on are raised online again.
            engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
            Metrics::RateUs(4);
        },
        [] { Metrics::SkinUnlock("Skin_Cat", "specific_currency"); },
        [] { Metrics::Error("kelvra", "main_menu", "on_rewarded_ad_show"); },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        raise[i]();
        const auto lines = FileLines();
        // An assertion and not an expectation: it stops the test before back() is called on an
        // empty list.
        ASSERT_EQ(lines.size(), i + 1) << "event " << i << " is not on disk when raised";
        EXPECT_EQ(lines.back(), expected[i]);
    }
    // The pointer form of the cast gives null for another kind of SDK instead of throwing, and the
    // count of waiting lines is read through the JSON lines type.
    auto* sdk = dynamic_cast<Zelvo::JsonLinesAnalytics*>(&Zelvo::AnalyticsSdk::Current());
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(sdk->WaitingLines(), 0u) << "nothing left for a flush a crash would skip";
}

TEST_F(MetricsTest, AppendsAndKeepsWholeLines) {
    // An earlier run's lines, the last one cut short by a crash.
    {
        // The inner block closes the stream, so both old lines are on disk before the first event
        // is raised. The second has no line break at its end.
        std::ofstream out(AnalyticsFile(), std::ios::binary);
        out << "{\"event\":\"old\"}\n{\"event\":\"cut";
    }
    Metrics::RateUs(1);
    Zelvo::AnalyticsSdk::Current().Flush();
    Metrics::RateUs(2);
    Zelvo::AnalyticsSdk::Current().Flush();
    const auto lines = FileLines();
    // Two old lines and two new ones: the first new event has to start on a line of its own, or it
    // would be glued to the cut one and only three lines would be left.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "{\"event\":\"old\"}");
    EXPECT_EQ(lines[1], "{\"event\":\"cut");
    EXPECT_NE(lines[2].find("\"rate_result\":1"), std::string::npos);
    EXPECT_NE(lines[3].find("\"rate_result\":2"), std::string::npos);
}

TEST_F(MetricsTest, FailedWriteIsLoggedAndNothingIsLost) {
    const auto folder = dir.path() / "later";
    // The folder is only named here and made further down, so the writes in between fail.
    Metrics::SetDataFolder(folder);  // does not exist yet
    Metrics::RateUs(1);
    // The capture begins after the first failed event, so the single entry expected below belongs
    // to the second one, and its count of 2 covers both.
    engine::LogCapture log;
    EXPECT_NO_THROW(Metrics::Error("a", "b", "c"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, engine::LogType::Error);
    EXPECT_NE(log.Entries()[0].text.find((folder / "analytics.jsonl").string()), std::string::npos);
    EXPECT_NE(log.Entries()[0].text.find("2 events wait for the next flush"), std::string::npos);

    std::filesystem::create_directories(folder);
    // This event's write finds the folder, and the two kept events must come out ahead of it, in
    // the order they were raised.
    Metrics::SkinUnlock("x", "specific_ads");
    Zelvo::AnalyticsSdk::Current().Flush();
    std::ifstream in(folder / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("rate_us"), std::string::npos);
    EXPECT_NE(lines[1].find("errors"), std::string::npos);
    EXPECT_NE(lines[2].find("skin_unlock"), std::string::npos);
}

TEST_F(MetricsTest, ServiceIsCreatedOnceAndFlushesWhenTheRunEnds) {
    {
        // An engine of its own for this block: the end of the block is the end of the run, and
        // takes the Metrics object with it.
        engine::Engine run;
        engine::LogCapture log;
        Metrics& metrics = Metrics::Instance();
        EXPECT_EQ(&Metrics::Instance(), &metrics);
        EXPECT_EQ(metrics.gameObject().name, "Metrics");
        EXPECT_EQ(log.Count("Metrics initialized"), 1u);
        run.RegisterScene("Next", [](engine::Engine& e, const engine::Scene&) { e.CreateGameObject("x"); });
        run.LoadSceneNow("Next");
        EXPECT_EQ(&Metrics::Instance(), &metrics) << "kept across scene loads";
        Metrics::SkinUnlock("Skin_Dog", "specific_achievement");
        EXPECT_EQ(FileLines().size(), 1u) << "on disk when raised";
        // Goes round Metrics straight to the SDK, so the line stays in memory and the file still
        // has one line. It becomes the second line once the run has ended.
        Zelvo::AnalyticsSdk::Current().ReportEvent("straight_to_the_sdk", {});
        EXPECT_EQ(FileLines().size(), 1u) << "the SDK itself still batches";
    }
    ASSERT_EQ(FileLines().size(), 2u) << "the service going flushes what waits";
}

// The general debug switch alone prints nothing; the line appears once logToConsole is on as well.
TEST_F(MetricsTest, ConsoleLineWhenSwitchedOn) {
    Zelvo::Console::useDebugLog = true;
    engine::LogCapture log;
    Metrics::VideoAdsStarted("rewarded", "add_food", true);
    EXPECT_TRUE(log.Entries().empty());
    Metrics::logToConsole = true;
    Metrics::VideoAdsStarted("rewarded", "add_food", true);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "[15:00:00.500] video_ads_started: ad_type,rewarded; placement,add_food; "
                                     "result,start; connection,True; ");
}

TEST_F(MetricsTest, AttributionStartsWithItsSettingsAndLogsTheCallbacks) {
    // Captures from before the service is first asked for, so the check that the key stays out of
    // the log covers its start too.
    engine::LogCapture log;
    AttributionMetrics& service = AttributionMetrics::Instance();
    EXPECT_EQ(&AttributionMetrics::Instance(), &service);
    Zelvo::AttributionSdk& sdk = Zelvo::AttributionSdk::Current();
    EXPECT_TRUE(sdk.initialized);
    EXPECT_TRUE(sdk.started);
    EXPECT_EQ(sdk.appId, kAppId);
    EXPECT_EQ(sdk.Listener(), &service);
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find(kDevKey), std::string::npos) << e.text;

    // Drops the lines from the start, as the comparison below is with the exact list.
    sdk.lines.clear();
    sdk.SimulateConversionData("{\"status\":\"organic\",\"first_launch\":true}");
    sdk.SimulateConversionFailure("timeout");
    sdk.SimulateAppOpenAttribution("{\"link\":\"x\"}");
    sdk.SimulateAppOpenAttributionFailure("none");
    // This callback is raised on Metrics and not on the attribution SDK, yet its line must end up
    // in the same list.
    Metrics::Instance().onConversionDataFail("late");
    EXPECT_EQ(sdk.lines, (std::vector<std::string>{
                             "[didReceiveConversionData] {\"status\":\"organic\",\"first_launch\":true}",
                             "[didReceiveConversionDataWithError] timeout",
                             "[onAppOpenAttribution] {\"link\":\"x\"}",
                             "[onAppOpenAttributionFailure] none",
                             "[onConversionDataFail] late",
                         }));
    // Values come back as text, so the number 3 is "3"; text that is not JSON gives an empty map
    // and no exception.
    const auto map = Zelvo::AttributionSdk::CallbackStringToDictionary("{\"a\":\"b\",\"n\":3}");
    EXPECT_EQ(map.at("a"), "b");
    EXPECT_EQ(map.at("n"), "3");
    EXPECT_TRUE(Zelvo::AttributionSdk::CallbackStringToDictionary("not json").empty());

    // The service reference is dead after this line; only the SDK may be used.
    engine.DestroyImmediate(&service.gameObject());
    EXPECT_EQ(sdk.Listener(), nullptr) << "a listener that goes unregisters";
}

// Three cases: an SDK not yet up is initialised once and then activated, a failed initialisation
// logs a line and activates nothing, and an SDK already up is activated without a second
// initialisation.
TEST_F(MetricsTest, AppActivationReportsOnceTheSocialSdkIsUp) {
    struct Case {
        bool alreadyUp;
        bool initSucceeds;
        int initCalls;
        int activations;
        bool failureLine;
    };
    const Case cases[] = {{false, true, 1, 1, false}, {false, false, 1, 0, true}, {true, true, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alreadyUp) + std::to_string(c.initSucceeds));
        auto social = std::make_shared<Zelvo::SocialSdk>();
        if (c.alreadyUp) social->Init(nullptr, nullptr);
        // Forgets the call made just above, so the count holds only what EnsureInit does.
        social->initCalls = 0;
        social->initSucceeds = c.initSucceeds;
        Zelvo::SocialSdk::Install(social);
        engine::Engine run;
        engine::LogCapture log;
        AppActivation::Instance().EnsureInit();
        EXPECT_EQ(social->initCalls, c.initCalls);
        EXPECT_EQ(social->activations, c.activations);
        EXPECT_EQ(log.Contains("Failed to Initialize the Quillet SDK"), c.failureLine);
        // In the remaining case Init was called with null callbacks, so there is no hidden or
        // shown handler to try. The pause has to work even when the initialisation failed.
        if (!c.alreadyUp) {
            social->SimulateGameShown(false);
            EXPECT_EQ(run.time.timeScale, 0.0f) << "the game is hidden";
            social->SimulateGameShown(true);
            EXPECT_EQ(run.time.timeScale, 1.0f);
        }
    }
}

// The policy and terms addresses are settings too; only http(s) addresses are taken.
TEST_F(MetricsTest, PolicyAddressesAreWebAddressSettings) {
    testsupport::TempDir data;
    // One good and one bad address in the same file: refusing the second must not cost the first.
    data.Write("settings/services.json", "{\"privacyPolicyUrl\": \"https://p.example/privacy\", "
                                         "\"termsOfServiceUrl\": \"file:///etc/passwd\"}");
    engine::Resources::SetRoot(data.path());
    engine::LogCapture log;
    Zelvo::ServiceSettings s = Zelvo::ServiceSettings::Load();
    EXPECT_EQ(s.privacyPolicyUrl, "https://p.example/privacy");
    EXPECT_EQ(s.termsOfServiceUrl, "") << "not a web address: left unset";
    EXPECT_TRUE(log.Contains("\"termsOfServiceUrl\" must be an http:// or https:// address"));
    ::setenv("GLOOPOLIS_TERMS_OF_SERVICE_URL", "https://p.example/terms", 1);
    s = Zelvo::ServiceSettings::Load();
    ::unsetenv("GLOOPOLIS_TERMS_OF_SERVICE_URL");
    // Set back before the checks and before the temporary folder goes, so later tests do not look
    // for their data there.
    engine::Resources::SetRoot("");
    EXPECT_EQ(s.termsOfServiceUrl, "https://p.example/terms");
}

TEST_F(MetricsTest, SettingsComeFromTheDataFileAndTheEnvironment) {
    testsupport::TempDir data;
    // 86 characters, the length the key check accepts.
    const std::string goodKey = std::string(43, 'A') + std::string(43, '_');
    // Two values have the right form and two the wrong one. The environment then replaces one of
    // each: the good store id and the refused ad unit id.
    data.Write("settings/services.json", "{\"adSdkKey\": \"" + goodKey +
                                             "\", \"rewardedAdUnitId\": \"ABCDEF0123456789\", "
                                             "\"attributionDevKey\": \"short\", \"storeAppId\": \"0987654321\"}");
    engine::Resources::SetRoot(data.path());
    ::setenv("GLOOPOLIS_STORE_APP_ID", "1111111111", 1);
    ::setenv("GLOOPOLIS_REWARDED_AD_UNIT_ID", "00000000000000ff", 1);
    engine::LogCapture log;
    const Zelvo::ServiceSettings s = Zelvo::ServiceSettings::Load();
    ::unsetenv("GLOOPOLIS_STORE_APP_ID");
    ::unsetenv("GLOOPOLIS_REWARDED_AD_UNIT_ID");
    // The variables and the root are restored before the checks, because a failed ASSERT leaves
    // the test at once and would carry them into later tests.
    engine::Resources::SetRoot("");

    EXPECT_EQ(s.adSdkKey, goodKey);
    EXPECT_EQ(s.rewardedAdUnitId, "00000000000000ff") << "upper-case hex is refused, the environment sets it";
    EXPECT_EQ(s.attributionDevKey, "") << "wrong form: left unset";
    EXPECT_EQ(s.storeAppId, "1111111111") << "the environment wins";
    // One entry for each refused file value; the ad unit id is reported although the environment
    // supplies a good one.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[0].text.find("\"rewardedAdUnitId\" must be 16 lower-case hexadecimal digits, got "
                                         "\"ABCDEF0123456789\""),
              std::string::npos);
    // The message gives only the length of the refused key, 5 for "short", while the ad unit id
    // above is quoted in full.
    EXPECT_NE(log.Entries()[1].text.find("services.json: \"attributionDevKey\" must be 22 letters or digits, got "
                                         "**** (5 characters)"),
              std::string::npos)
        << "a secret is masked even when wrong";

    EXPECT_TRUE(Zelvo::ServiceSettings::IsAdSdkKey(kSdkKey));
    EXPECT_FALSE(Zelvo::ServiceSettings::IsAdSdkKey(kSdkKey + "x"));
    // The right length, 86, but with a dot, so the characters are checked as well as the length.
    EXPECT_FALSE(Zelvo::ServiceSettings::IsAdSdkKey(std::string(85, 'a') + "."));
    EXPECT_TRUE(Zelvo::ServiceSettings::IsAttributionDevKey(kDevKey));
    EXPECT_FALSE(Zelvo::ServiceSettings::IsStoreAppId("12345678901"));
}

}  // namespace
