// Classic rounds played headless in a small city: the countdown, the half-time offer with every
// ad result, the time-up offer and its single extension, the player eaten with the resurrection
// refused or taken, the end of the round with its currency, profile counters and analytics.
#include <gtest/gtest.h>

#include "game/avatar/Move.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using engine::ScriptedAdSdk;
using Zelvo::Avatar::Slime;

// Drives whole Classic rounds through the loaded battle scene and checks the round, the windows,
// the profile and the recorded analytics. A test normally calls Start, moves the round clock with
// PlayTo, answers an offer with Press and then reads the outcome. Ad results are scripted on the
// fake SDK and must be queued before the press that uses them. The helpers share `round`, set by
// Start or by the test itself, and `eater`, set by EatPlayer. The half-time and time-up offers
// freeze game time, while the death offer leaves it running and holds only the round clock.
class ClassicTest : public BattleTest {
protected:
    ClassicRound* round = nullptr;

    // Profile fields and debug flags that the start of a round reads have to be set before this
    // call. It returns void because the ASSERT macros leave the function with a plain return.
    void Start() {
        LoadBattle(GameSettings::GameMode::Classic);
        round = dynamic_cast<ClassicRound*>(Round());
        ASSERT_NE(round, nullptr);
        StartPlaying();
    }

    // Plays on until `elapsed` seconds of the round (or the round ends or an offer stops it).
    void PlayTo(float elapsed) {
        // The stop at time scale 0 is needed because an open half-time or time-up offer freezes
        // the clock, so the target might not be reached. Callers therefore check which window is
        // open instead of assuming that `elapsed` was reached. The limit grows with the target, so
        // a stalled round ends the wait.
        RunUntil(
            [&] {
                return round->timeCounter->CurTime() >= elapsed || round->IsEnded() || engine::Time::timeScale() == 0;
            },
            elapsed + 30);
    }

    // The player gets ahead of every bot.
    void Lead() {
        // Four levels put the player in first place, which the tests that expect a win depend on.
        for (int i = 0; i < 4; ++i) Player()->FeedToNextLevel();
    }

    // A bot bigger than the player eats it, through the food face of the player's slime.
    Slime* eater = nullptr;
    void EatPlayer() {
        Slime* bot = Keeper()->Enemys()[0];
        eater = bot;
        // The bot may have been eaten earlier in the round, and a dead one could not do the
        // eating.
        if (bot->IsDead()) {
            bot->Resurrect();
            bot->Enable();
        }
        // The level is taken from the player's current one on each call, so the bot is still two
        // levels bigger after the player has grown through a resurrection. Setting the position
        // and the eater directly makes the bite independent of where the bots have wandered.
        bot->SetLevel(Player()->Level + 2);
        bot->transform().SetPosition(Player()->position());
        Player()->SlimeAsFood->SetEater(*bot);
        ASSERT_TRUE(RunUntil([&] { return Player()->IsDead(); }, 5)) << "the player was not eaten";
    }

    // Has to be called before the clock reaches 45 s. Afterwards the round plays on, with the
    // time-up offer still to come.
    void RefuseHalfTime() {
        PlayTo(45);
        ASSERT_TRUE(Open(UI()->halfTimeWnd)) << "no half-time offer";
        Press(UI()->halfTimeWnd, false);
    }

    // The key order matters: ordered_json keeps insertion order and compares objects in that
    // order, so fields added by a test for level_finish must follow in the order they are sent.
    // The loop number uses integer division: 1 game gives (1 + 1) / 2 = 1, 2 games give 1 and 3
    // games give 2.
    nlohmann::ordered_json LevelParams(int games) const {
        return {{"level_number", games}, {"level_name", "NewYork"},       {"level_count", games},
                {"level_diff", "normal"}, {"level_loop", (games + 1) / 2}, {"level_type", "normal"}};
    }
};

TEST_F(ClassicTest, WonOnTimeWithTheOffersRefused) {
    // Twenty skill steps of 5 % double the pay, so first place earns 500 * 2 = 1000 below.
    Profile().currencyMultiply = 20;
    Start();
    EXPECT_EQ(round->gameObject().name, "ClassicRound");
    EXPECT_EQ(engine::Time::timeScale(), 1);
    for (Slime* s : Keeper()->All()) EXPECT_TRUE(s->active) << "every slime plays from the start";
    Lead();

    PlayTo(45);
    ASSERT_TRUE(Open(UI()->halfTimeWnd)) << "no half-time offer at 45 s";
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(Player()->active);
    // Kept before the press to show that refusing brings no level.
    const int level = Player()->Level;
    Press(UI()->halfTimeWnd, false);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(Player()->active);
    EXPECT_EQ(Player()->Level, level);

    PlayTo(90);
    ASSERT_TRUE(Open(UI()->extraTimeWnd)) << "no time-up offer at 90 s";
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(round->IsEnded());
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    EXPECT_TRUE(round->Won());
    EXPECT_EQ(round->Reason(), Loc::Text("TIMEISUP"));
    EXPECT_EQ(engine::Time::timeScale(), 1) << "the game-over screen runs on game time";

    // Places count from zero, so 0 is the winner.
    EXPECT_EQ(Player()->Place, 0);
    EXPECT_EQ(Player()->EarnedCurrency, 1000);
    for (Slime* bot : Keeper()->Enemys()) EXPECT_GT(bot->EarnedCurrency, 0) << "every slime is paid";
    PlayerData& p = Profile();
    EXPECT_EQ(p.currency, 1000);
    EXPECT_EQ(p.passedLevel, 1);
    EXPECT_EQ(p.firstPlace, 1);
    EXPECT_EQ(p.firstSecondThirdPlace, 1);
    EXPECT_TRUE(p.justPassedfirstSecondThirdPlace);
    EXPECT_EQ(p.playLevelCount, 1);
    EXPECT_EQ(p.gamesPlayed, 1);
    // Exactly 90 although the clock moves in frame steps: the time is held at the round's length
    // and does not overshoot it.
    EXPECT_FLOAT_EQ(p.gameplayTime, 90);
    EXPECT_FLOAT_EQ(p.distance, Player()->Move->DistanceTraveled);
    EXPECT_TRUE(BattleResult::succeedInGame);

    // Analytics: the level start, the two offers seen as available, the level finish.
    const auto start = Events("level_start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["params"], LevelParams(1));
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    nlohmann::ordered_json expected = LevelParams(1);
    expected["result"] = "win";
    expected["time"] = 90;
    expected["progress"] = 100;
    expected["continue"] = 0;
    EXPECT_EQ(finish[0]["params"], expected);
    EXPECT_TRUE(Events("video_ads_available").empty()) << "refusing asks for no ad";
}

// The round's phase: the countdown, play, each offer's pause and back, then over for good.
TEST_F(ClassicTest, ThePhaseGoesFromTheCountdownThroughTheOffersToTheEnd) {
    using Phase = GameRound::Phase;
    // Start() is not used here because it plays through the countdown, and the phase before that
    // has to be seen first.
    LoadBattle(GameSettings::GameMode::Classic);
    round = dynamic_cast<ClassicRound*>(Round());
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->CurrentPhase(), Phase::Countdown);
    EXPECT_FALSE(round->IsStarted());
    StartPlaying();
    EXPECT_EQ(round->CurrentPhase(), Phase::Playing);
    // The round clock runs five times as fast as game time, so 45 s of the round pass in about 9 s
    // of play.
    round->timeSpeed = 5;
    PlayTo(45);
    ASSERT_TRUE(Open(UI()->halfTimeWnd));
    EXPECT_EQ(round->CurrentPhase(), Phase::Offer);
    EXPECT_TRUE(round->IsStarted() && round->OfferOpen()) << "an offer pauses a round that is still played";
    Press(UI()->halfTimeWnd, false);
    EXPECT_EQ(round->CurrentPhase(), Phase::Playing);
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    EXPECT_EQ(round->CurrentPhase(), Phase::Offer);
    Press(UI()->extraTimeWnd, false);
    EXPECT_EQ(round->CurrentPhase(), Phase::Over);
    EXPECT_FALSE(round->IsStarted() || round->OfferOpen());
    // The second end is given the opposite result, so an overwritten outcome would show up. Resume
    // is tried as well, since it is the call that leads from an offer back to play and must not
    // revive a finished round.
    const bool won = round->Won();
    round->EndGame(!won, "again");
    round->Resume();
    EXPECT_EQ(round->CurrentPhase(), Phase::Over) << "an ended round stays over";
    EXPECT_EQ(round->Won(), won) << "the first end is the one kept";
}

// A round ended behind the countdown (the debug key) does not count as started when the
// countdown runs out.
TEST_F(ClassicTest, ARoundEndedDuringTheCountdownStaysOver) {
    LoadBattle(GameSettings::GameMode::Classic);
    round = dynamic_cast<ClassicRound*>(Round());
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->CurrentPhase(), GameRound::Phase::Countdown);
    // The debug key works behind this global flag. Flag and key are held for a single frame and
    // then put back, so the later frames and the other tests run without them.
    Zelvo::Game::CheatsEnabled = true;
    engine.input.SetKey(engine::KeyCode::Backspace, true);
    Frames(1, 1.0 / 30.0);
    engine.input.SetKey(engine::KeyCode::Backspace, false);
    Zelvo::Game::CheatsEnabled = false;
    ASSERT_TRUE(round->IsEnded());
    // 300 frames of 1/30 s are 10 s, long enough for the countdown to run out and try to start the
    // round that is already over.
    Frames(300, 1.0 / 30.0);  // well past the curtain and the countdown
    EXPECT_EQ(round->CurrentPhase(), GameRound::Phase::Over);
    EXPECT_FALSE(round->IsStarted());
}

TEST_F(ClassicTest, EatenWithTheResurrectionRefusedIsALoss) {
    Start();
    PlayTo(30);
    EatPlayer();
    // Taken right after the bite, since the clock is expected to stand at this value until the
    // offer is answered.
    const float diedAt = round->timeCounter->CurTime();
    EXPECT_FALSE(Open(UI()->deathWnd)) << "the offer waits 1.5 s";
    // A condition that stays false makes RunUntil use up its whole limit, which serves as a plain
    // wait. After 1.2 s the window must still be closed, and the next wait of up to 1 s covers the
    // 1.5 s mark.
    RunUntil([] { return false; }, 1.2);
    EXPECT_FALSE(Open(UI()->deathWnd));
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->deathWnd); }, 1));
    EXPECT_EQ(engine::Time::timeScale(), 1) << "the battle goes on behind the offer";
    RunUntil([] { return false; }, 3);
    EXPECT_FLOAT_EQ(round->timeCounter->CurTime(), diedAt) << "the timer waits";
    Press(UI()->deathWnd, false);

    ASSERT_TRUE(round->IsEnded());
    EXPECT_FALSE(round->Won());
    EXPECT_EQ(round->Reason(), Loc::Text("EATEN"));
    // A loss still counts as a played level but not as a passed one.
    EXPECT_EQ(Profile().passedLevel, 0);
    EXPECT_EQ(Profile().playLevelCount, 1);
    EXPECT_FALSE(BattleResult::succeedInGame);
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["result"], "lose");
    EXPECT_EQ(finish[0]["params"]["continue"], 0);
    // Analytics carry whole seconds, so the time of death is rounded the same way before
    // comparing.
    EXPECT_EQ(finish[0]["params"]["time"], engine::Mathf::RoundToInt(diedAt));
}

TEST_F(ClassicTest, ResurrectedTwiceEachTimeOneLevelBigger) {
    Start();
    round->timeSpeed = 3;
    Lead();
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        // One ad result is queued per pass because each accepted offer uses up one show.
        sdk->QueueShow(ScriptedAdSdk::Watched(1.0));
        EatPlayer();
        // Level, points and place are read after the death and before the offer is taken, so the
        // checks below measure only what the resurrection changes: one level more, with points and
        // place kept.
        const int level = Player()->Level;
        const float points = Player()->EatenPoint;
        const int place = Player()->Place;
        Press(UI()->deathWnd, true);
        ASSERT_TRUE(RunUntil([&] { return !Player()->IsDead(); }, 5)) << "not resurrected";
        eater->SetLevel(1);  // the eater stands right there: no second bite at once
        EXPECT_EQ(Player()->Level, level + 1);
        EXPECT_EQ(UI()->ClassicPlayScreen()->levelText->text, std::to_string(level + 1)) << "the HUD at once, no bite needed";
        EXPECT_FLOAT_EQ(Player()->EatenPoint, points) << "no extra points";
        EXPECT_EQ(Player()->Place, place);
        EXPECT_TRUE(Player()->active);
        // Counts the resurrections of the whole round, so it equals the pass number. The same
        // count is sent later as `continue` in level_finish.
        EXPECT_EQ(round->continueNum, i);
        EXPECT_TRUE(round->timeCounter->played);
        EXPECT_FALSE(round->IsEnded());
    }
    // Out of time: the extension refused.
    RunUntil([&] { return Open(UI()->extraTimeWnd) || Open(UI()->halfTimeWnd) || round->IsEnded(); }, 60);
    // Which offer comes first depends on how much of the round the two deaths have used, so a
    // half-time offer is refused on the way to the time-up one.
    if (Open(UI()->halfTimeWnd)) {
        Press(UI()->halfTimeWnd, false);
        RunUntil([&] { return Open(UI()->extraTimeWnd) || round->IsEnded(); }, 60);
    }
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    // Having died spoils the success flag and the passed level even though both resurrections were
    // paid for with an ad and the round ran to its time limit.
    EXPECT_FALSE(BattleResult::succeedInGame) << "the player died in this round";
    EXPECT_EQ(Profile().passedLevel, 0);
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["continue"], 2);
    const auto watched = Events("video_ads_watch");
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0]["params"]["placement"], "resurrection");
    EXPECT_EQ(watched[0]["params"]["result"], "watched");
}

// One battle per case: the scene is loaded once per test.
struct HalfTimeCase {
    // Also becomes the suffix of the test's name, so it may hold only characters that googletest
    // accepts there, with no spaces or dashes.
    const char* name;
    // What the fake SDK plays when the ad is shown. It stays unused if the ad is gone by the time
    // of the press.
    ScriptedAdSdk::ShowScript show;
    bool readyAtPress;  // the ad is still ready when the button is pressed
    int levels;         // levels gained
    // The expected events in sending order, each written as "event:result", or as
    // "errors:error_name" for an error.
    std::vector<std::string> adEvents;
};

// Lets googletest print the case by its name instead of dumping the bytes of the struct. It is
// found by argument-dependent lookup, so it has to stay in the namespace of HalfTimeCase.
void PrintTo(const HalfTimeCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter, because ClassicTest already brings the googletest
// base class.
class ClassicHalfTime : public ClassicTest, public testing::WithParamInterface<HalfTimeCase> {};

TEST_P(ClassicHalfTime, TheOfferTakenWithEachAdResult) {
    const HalfTimeCase& c = GetParam();
    Start();
    round->timeSpeed = 5;
    sdk->QueueShow(c.show);
    PlayTo(45);
    ASSERT_TRUE(Open(UI()->halfTimeWnd));
    ASSERT_TRUE(RunUntil([&] { return UI()->halfTimeWnd->okButton->IsInteractable(); }, 3))
        << "the ad is ready, so the confirm button is enabled";
    // The ad is withdrawn after the button was enabled and before it is pressed, so the readiness
    // has to be checked again at the press.
    if (!c.readyAtPress) sdk->SetReady(servicestest::kUnit, false);
    const int level = Player()->Level;
    Press(UI()->halfTimeWnd, true);
    // Whatever the ad does, even when showing it throws, the offer must hand the game back
    // running. A path that missed this would leave the round frozen at time scale 0.
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5)) << "the game did not resume";
    EXPECT_TRUE(Player()->active);
    EXPECT_EQ(Player()->Level, level + c.levels);
    std::vector<std::string> ads;
    for (const auto& e : Events()) {
        const std::string name = e["event"];
        // An error event has no `result`, so its error name is recorded instead, and `continue`
        // keeps it away from the ad checks below.
        if (name == "errors") {
            EXPECT_EQ(e["params"], (nlohmann::ordered_json{
                                       {"type", "kelvra"}, {"place", "main_menu"}, {"error_name", "on_rewarded_ad_show"}}));
            ads.push_back(name + ":" + e["params"]["error_name"].get<std::string>());
            continue;
        }
        // rfind with position 0 tests for a prefix, which drops events such as level_start.
        if (name.rfind("video_ads", 0) != 0) continue;
        EXPECT_EQ(e["params"]["placement"], "lvl_up");
        EXPECT_EQ(e["params"]["ad_type"], "rewarded");
        EXPECT_EQ(e["params"]["connection"], true);
        ads.push_back(name + ":" + e["params"]["result"].get<std::string>());
    }
    EXPECT_EQ(ads, c.adEvents);
    // The round goes on to its end as usual.
    ASSERT_TRUE(RunUntil([&] { return Open(UI()->extraTimeWnd); }, 30));
    Press(UI()->extraTimeWnd, false);
    EXPECT_TRUE(round->IsEnded());
}

// Only the ad watched to its end gives a level. The event lists show how far the others got: a
// failed display has a start but no watch event, a throwing show reports an error in place of the
// start, and an ad gone before the press stops at not_available.
INSTANTIATE_TEST_SUITE_P(
    AdResults, ClassicHalfTime,
    testing::Values(
        HalfTimeCase{"watched", ScriptedAdSdk::Watched(1.0), true, 1,
                     {"video_ads_available:success", "video_ads_started:start", "video_ads_watch:watched"}},
        HalfTimeCase{"closedEarly", ScriptedAdSdk::ClosedEarly(0.5), true, 0,
                     {"video_ads_available:success", "video_ads_started:start", "video_ads_watch:canceled"}},
        HalfTimeCase{"displayFails", ScriptedAdSdk::DisplayFails(0.2), true, 0,
                     {"video_ads_available:success", "video_ads_started:start"}},
        HalfTimeCase{"goneBeforeThePress", ScriptedAdSdk::Watched(), false, 0, {"video_ads_available:not_available"}},
        HalfTimeCase{"showThrows", ScriptedAdSdk::Throws(), true, 0,
                     {"video_ads_available:success", "errors:on_rewarded_ad_show"}}),
    [](const testing::TestParamInfo<HalfTimeCase>& info) { return std::string(info.param.name); });

TEST_F(ClassicTest, WithoutAnAdTheConfirmButtonIsDimmedAndRefuseStillWorks) {
    Start();
    round->timeSpeed = 5;
    // Withdrawn before the offer opens, unlike the goneBeforeThePress case, where the button has
    // already been enabled.
    sdk->SetReady(servicestest::kUnit, false);
    PlayTo(45);
    ASSERT_TRUE(Open(UI()->halfTimeWnd));
    Press(UI()->halfTimeWnd, false);
    EXPECT_FALSE(UI()->halfTimeWnd->okButton->IsInteractable());
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(ClassicTest, TimeExtendedOnceThenTheRoundEndsWithoutAnotherOffer) {
    Start();
    Lead();
    round->timeSpeed = 5;
    RefuseHalfTime();
    PlayTo(90);
    ASSERT_TRUE(Open(UI()->extraTimeWnd));
    sdk->QueueShow(ScriptedAdSdk::Watched(1.0));
    Press(UI()->extraTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5));
    EXPECT_FALSE(round->IsEnded());
    // The 90 s round grows by 45 s.
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 135);
    EXPECT_TRUE(Player()->active);

    // Counts the checks that find a window open, not the separate offers, which is enough because
    // the expected number is zero. The 45 s added take about 9 s at speed 5, well inside the limit
    // of 30.
    int offers = 0;
    const bool ended = RunUntil(
        [&] {
            if (Open(UI()->extraTimeWnd) || Open(UI()->halfTimeWnd)) ++offers;
            return round->IsEnded();
        },
        30);
    ASSERT_TRUE(ended);
    EXPECT_EQ(offers, 0) << "no second offer";
    EXPECT_TRUE(round->Won());
    EXPECT_FLOAT_EQ(round->timeCounter->CurTime(), 135);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(Events("level_finish")[0]["params"]["time"], 135);
}

TEST_F(ClassicTest, TheExtensionAcceptedWithoutARewardEndsTheRoundAsARefusal) {
    Start();
    Lead();
    round->timeSpeed = 5;
    RefuseHalfTime();
    PlayTo(90);
    ASSERT_TRUE(Open(UI()->extraTimeWnd));
    // The ad starts but is closed after half a second, so the player agreed to the extension
    // without earning it.
    sdk->QueueShow(ScriptedAdSdk::ClosedEarly(0.5));
    Press(UI()->extraTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return round->IsEnded(); }, 5));
    EXPECT_TRUE(round->Won()) << "the player leads";
    EXPECT_EQ(round->Reason(), Loc::Text("TIMEISUP"));
    // The round must keep its old length, since time granted for an unfinished ad would let the
    // play go on.
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 90) << "no time granted";
    EXPECT_EQ(engine::Time::timeScale(), 1);
    const auto watched = Events("video_ads_watch");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0]["params"]["placement"], "bonus_time");
    EXPECT_EQ(watched[0]["params"]["result"], "canceled");
    EXPECT_EQ(Events("level_finish").size(), 1u);
}

TEST_F(ClassicTest, TheResurrectionAcceptedWithoutARewardIsALoss) {
    Start();
    PlayTo(20);
    EatPlayer();
    sdk->QueueShow(ScriptedAdSdk::DisplayFails(0.2));
    Press(UI()->deathWnd, true);
    ASSERT_TRUE(RunUntil([&] { return round->IsEnded(); }, 5));
    EXPECT_FALSE(round->Won());
    EXPECT_EQ(round->Reason(), Loc::Text("EATEN"));
    EXPECT_TRUE(Player()->IsDead());
    // The counter follows completed resurrections, not accepted offers, so a failed ad leaves it
    // at 0.
    EXPECT_EQ(round->continueNum, 0);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    const auto finish = Events("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]["params"]["continue"], 0);
    // The start event is sent even though the ad then fails to display.
    EXPECT_EQ(Events("video_ads_started").size(), 1u);
}

TEST_F(ClassicTest, ABotEatenJustBeforeTheEndStaysDeadAndNothingIsEatenAfterTheEnd) {
    Start();
    Lead();
    round->timeSpeed = 5;
    RefuseHalfTime();
    // Two seconds of the round are left, so the bot dies in play but its rebirth would fall after
    // the end.
    PlayTo(88);
    Slime* bot = Keeper()->Enemys()[1];
    bot->SetLevel(1);
    bot->transform().SetPosition(Player()->position());
    bot->SlimeAsFood->SetEater(*Player());
    ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 2));
    PlayTo(90);
    Press(UI()->extraTimeWnd, false);
    ASSERT_TRUE(round->IsEnded());
    // Waits long enough for a rebirth still pending from before the end to show itself.
    RunUntil([] { return false; }, 6);
    EXPECT_TRUE(bot->IsDead()) << "rebirth ends with the round";

    // Behind the game-over screen every slime stands still and nothing is eaten: a bigger bot
    // on top of the player swallows nothing, no offer opens, and a late end changes nothing.
    for (Slime* s : Keeper()->All()) {
        ASSERT_NE(s->Move, nullptr);
        EXPECT_EQ(s->Move->NormalizeSpeed, 0) << s->Nickname;
    }
    // Kept so that the late EndGame below can be shown to pay nothing a second time.
    const int currency = Profile().currency;
    Slime* big = Keeper()->Enemys()[0];
    // The bite needs a living bot, and none comes back by itself once the round is over.
    if (big->IsDead()) big->Resurrect();
    big->SetLevel(Player()->Level + 2);
    big->transform().SetPosition(Player()->position());
    Player()->SlimeAsFood->SetEater(*big);
    RunUntil([] { return false; }, 3);
    EXPECT_FALSE(Player()->IsDead()) << "eaten behind the game-over screen";
    EXPECT_FALSE(Open(UI()->deathWnd));
    round->EndGame(false, "again");
    EXPECT_EQ(round->Reason(), Loc::Text("TIMEISUP"));
    EXPECT_EQ(Profile().currency, currency);
    EXPECT_EQ(Profile().playLevelCount, 1);
    EXPECT_EQ(Events("level_finish").size(), 1u);
}

TEST_F(ClassicTest, EveryAnalyticsEventOfARoundWithBothOffersTaken) {
    Start();
    Lead();
    round->timeSpeed = 5;
    // The queue is used in order: the first show answers the half-time offer, the second the
    // extension. A watched ad that was also clicked is reported as "clicked" and still earns the
    // reward, so the round lasts 135 s.
    sdk->QueueShow(ScriptedAdSdk::Watched(1.0));
    sdk->QueueShow(ScriptedAdSdk::WatchedAndClicked(1.0));
    PlayTo(45);
    Press(UI()->halfTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1; }, 5));
    PlayTo(90);
    Press(UI()->extraTimeWnd, true);
    ASSERT_TRUE(RunUntil([&] { return round->IsEnded(); }, 30));

    // The keys inside `params` are listed in sending order, because the comparison below depends
    // on it.
    auto ad = [](const char* event, const char* placement, const char* result) {
        return nlohmann::ordered_json{{"event", event},
                              {"params",
                               {{"ad_type", "rewarded"}, {"placement", placement}, {"result", result}, {"connection", true}}}};
    };
    nlohmann::ordered_json finish = LevelParams(1);
    finish["result"] = "win";
    finish["time"] = 135;
    finish["progress"] = 100;
    finish["continue"] = 0;
    const std::vector<nlohmann::ordered_json> expected = {
        {{"event", "level_start"}, {"params", LevelParams(1)}},
        ad("video_ads_available", "lvl_up", "success"),
        ad("video_ads_started", "lvl_up", "start"),
        ad("video_ads_watch", "lvl_up", "watched"),
        ad("video_ads_available", "bonus_time", "success"),
        ad("video_ads_started", "bonus_time", "start"),
        ad("video_ads_watch", "bonus_time", "clicked"),
        {{"event", "level_finish"}, {"params", finish}},
    };
    std::vector<nlohmann::ordered_json> got;
    // Iterates by value because the time stamp is erased from the event. Only the top-level `time`
    // goes; the one inside the params of level_finish stays and is compared.
    for (auto e : Events()) {
        e.erase("time");
        got.push_back(e);
    }
    // Stops the test on a different length, since the loop below indexes both lists together.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST_F(ClassicTest, AHeadStartIsConsumedAtTheStart) {
    Profile().startBigger = true;
    Start();
    EXPECT_EQ(Player()->Level, 2);
    EXPECT_FALSE(Profile().startBigger);
    // Looks into the stored text as well as the profile in memory. A flag cleared only in memory
    // would give the head start again after a restart.
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"startBigger\":false"), std::string::npos) << "saved";
}

TEST_F(ClassicTest, ADebugExtensionDoesNotMoveTheHalfTimeOffer) {
    Zelvo::Game::CheatsEnabled = true;
    Start();
    PlayTo(10);
    engine.input.SetKey(engine::KeyCode::Alpha3, true);
    Frames(1, 1.0 / 30.0);
    engine.input.SetKey(engine::KeyCode::Alpha3, false);
    Zelvo::Game::CheatsEnabled = false;
    // The debug key adds 60 s to the 90 s. Half of the new length would be 75 s, yet the offer has
    // to stay at 45 s.
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 150);
    round->timeSpeed = 5;
    int shown = 0;
    float at = 0;
    bool wasOpen = false;
    RunUntil(
        [&] {
            const bool open = Open(UI()->halfTimeWnd);
            // Counts only the change from closed to open, so a window open over several frames is
            // one offer. The state is read again after the press, so a window reopened by the next
            // frame would be counted as new.
            if (open && !wasOpen) {
                ++shown;
                at = round->timeCounter->CurTime();
                Press(UI()->halfTimeWnd, false);
            }
            wasOpen = Open(UI()->halfTimeWnd);
            // Plays past 75 s, so a second offer at the middle of the extended round would be
            // counted too.
            return round->timeCounter->CurTime() >= 100;
        },
        60);
    EXPECT_EQ(shown, 1);
    EXPECT_GE(at, 45.0f);
    // At speed 5 one frame of 1/30 s moves the clock by 5/30 = 0.167 s, so the first update from
    // 45 s on lands below 45.167. The extra 0.001 absorbs float rounding.
    EXPECT_LT(at, 45.0f + 5.0f / 30.0f + 1e-3f) << "at the first update from 45 s on";
}

TEST_F(ClassicTest, NoHalfTimeOfferWhileTheResurrectionOfferWaits) {
    Start();
    round->timeSpeed = 5;
    PlayTo(43);
    EatPlayer();
    // Eight seconds at speed 5 would carry a running clock 40 s further, far past the half-time
    // mark. Staying below 45 s shows that the death holds it.
    RunUntil([] { return false; }, 8);
    EXPECT_TRUE(Open(UI()->deathWnd));
    EXPECT_FALSE(Open(UI()->halfTimeWnd));
    EXPECT_LT(round->timeCounter->CurTime(), 45.0f);
}

}  // namespace
