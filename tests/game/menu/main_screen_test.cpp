// The main screen: the mode line and its saves, starting a battle (plain, bigger, without a
// connection), the currency gift with its floating change.
#include "game/menu/Currency.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;
using GameMode = GameSettings::GameMode;

class MainScreenTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        Returning();
    }
    // The floating texts of the balance display still in the air.
    std::vector<std::string> Flying() {
        std::vector<std::string> out;
        // The list can hold null entries, which are skipped, so an empty result means no text is
        // flying even if the list itself has slots.
        for (engine::Text* t : Screen().currency->flyings)
            if (t) out.push_back(t->text);
        return out;
    }
};

// Walks the line forward to its end and one step back, checking after each click the profile, the
// stored text, the label and which arrows show.
TEST_F(MainScreenTest, ModeLineRunsClassicToDeathmatchWithoutWrapAndSavesEachStep) {
    StartMenu();
    auto& play = Play();
    EXPECT_EQ(TextOf(play.playText), Loc::Text("CLASSIC"));
    EXPECT_FALSE(play.prevMode->gameObject().activeSelf()) << "nothing before Classic";
    EXPECT_TRUE(play.nextMode->gameObject().activeSelf());
    // prev and next tell which arrows must be visible after the step. Deathmatch is the end of the
    // line, so its next arrow is hidden.
    const struct {
        GameMode mode;
        const char* key;
        bool prev, next;
    } steps[] = {{GameMode::EatAll, "EATALL", true, true}, {GameMode::Deathmatch, "DEATHMATCH", true, false}};
    for (const auto& step : steps) {
        Click(play.nextMode, "next mode");
        EXPECT_EQ(Profile().GetPlayMode(), step.mode);
        EXPECT_NE(Stored().find("\"playMode\":" + std::to_string(static_cast<int>(step.mode))), std::string::npos)
            << "saved at once";
        EXPECT_EQ(TextOf(play.playText), Loc::Text(step.key));
        EXPECT_EQ(play.prevMode->gameObject().activeSelf(), step.prev);
        EXPECT_EQ(play.nextMode->gameObject().activeSelf(), step.next);
    }
    Click(play.prevMode, "previous mode");
    EXPECT_EQ(Profile().GetPlayMode(), GameMode::EatAll);
    EXPECT_NE(Stored().find("\"playMode\":2"), std::string::npos);
    // last has no text of its own; asking for it throws and does not return some other mode's
    // label.
    EXPECT_THROW(Zelvo::MainUI::PlayButtons::GetPlayText(GameMode::last), std::invalid_argument);
}

TEST_F(MainScreenTest, AProfileWithModeZeroShowsClassicAndIsSaved) {
    Profile().playMode = 0;
    // The bad mode is saved before the menu starts, so both the profile and the stored text begin
    // with 0 and the menu has to correct both.
    Persistent::Save();
    StartMenu();
    EXPECT_EQ(Profile().playMode, 1);
    EXPECT_NE(Stored().find("\"playMode\":1"), std::string::npos);
    EXPECT_EQ(TextOf(Play().playText), Loc::Text("CLASSIC"));
}

TEST_F(MainScreenTest, PlayClosesTheCurtainRecordsTheCityAndLoadsItAndCitiesAlternate) {
    StartMenu();
    ASSERT_EQ(Profile().lastLoadedLevel, 2) << "a fresh profile";
    Click(Play().play, "play");
    // Blocked from the first press, so a second one cannot start another load while the curtain
    // closes.
    EXPECT_FALSE(Play().play->interactable);
    ASSERT_TRUE(RunUntil([this] { return !loadedScenes.empty(); }, 3));
    EXPECT_EQ(loadedScenes.back(), "NewYork");
    EXPECT_EQ(Profile().lastLoadedLevel, 1);
    EXPECT_NE(Stored().find("\"lastLoadedLevel\":1"), std::string::npos);
    // The search includes inactive objects, which keeps a missing curtain apart from one that
    // exists but is open.
    LoadScreen* curtain = engine::FindObjectOfType<LoadScreen>(true);
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(curtain->gameObject().activeSelf()) << "closed, and carried into the battle";

    // Goes back to the menu directly, with no battle played. lastLoadedLevel is now 1, so the next
    // city has to be 2, the Village.
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    WaitForMainScreen();
    Click(Play().play, "play");
    // Two entries are the two battles: the direct load of MainMenu above does not count in
    // loadedScenes.
    ASSERT_TRUE(RunUntil([this] { return loadedScenes.size() == 2; }, 3));
    EXPECT_EQ(loadedScenes.back(), "Village");
    EXPECT_EQ(Profile().lastLoadedLevel, 2);
}

TEST_F(MainScreenTest, WithoutAConnectionTheWindowTellsSoAndTheMenuComesBack) {
    StartMenu();
    // Cut only after the menu is up, so it is the play press that meets the missing connection.
    engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::NotReachable);
    Click(Play().play, "play");
    auto& window = *UI().noConectionWindow;
    ASSERT_TRUE(RunUntil([&] { return window.gameObject().activeSelf(); }, 2)) << "no window";
    EXPECT_EQ(TextOf(window.title), Loc::Text("OH"));
    EXPECT_EQ(TextOf(window.content), Loc::Text("NO_CONECT"));
    Click(window.ok, "ok");
    ASSERT_TRUE(RunUntil([&] { return !window.gameObject().activeSelf(); }, 2)) << "the window stays";
    WaitForMainScreen();
    EXPECT_TRUE(Play().play->IsInteractable()) << "the screen takes a new start";
    // Gives a battle load that was only delayed the time to show up before the list is checked.
    Frames(10);
    EXPECT_TRUE(loadedScenes.empty());

    // With the connection back the same screen must start a battle on the next press, without a
    // new StartMenu.
    engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Click(Play().play, "play");
    EXPECT_TRUE(RunUntil([this] { return !loadedScenes.empty(); }, 3));
}

TEST_F(MainScreenTest, AWatchedStartBiggerAdStartsAtOnceBigger) {
    StartMenu();
    ASSERT_TRUE(RunUntil([this] { return Play().startBigger->gameObject().activeSelf(); }, 70)) << "no ad came ready";
    Click(Play().startBigger, "start bigger");
    // No show result is queued here, so the scripted SDK's default is used, and it has to count as
    // watched.
    ASSERT_TRUE(RunUntil([this] { return Profile().startBigger; }, 5));
    // Play is hidden because the battle follows without another press; the test never clicks it.
    EXPECT_FALSE(Play().play->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([this] { return !loadedScenes.empty(); }, 5)) << "the battle starts at once";
    EXPECT_TRUE(Profile().startBigger) << "for the round to take";
}

TEST_F(MainScreenTest, AClosedStartBiggerAdLeavesTheMenuWithPlayInteractable) {
    StartMenu();
    ASSERT_TRUE(RunUntil([this] { return Play().startBigger->gameObject().activeSelf(); }, 70));
    // Queued before the click, so the show that the click starts is the one that ends early and
    // gives no reward.
    sdk->QueueShow(engine::ScriptedAdSdk::ClosedEarly(0.2));
    Click(Play().startBigger, "start bigger");
    Frames(60);
    EXPECT_FALSE(Profile().startBigger);
    EXPECT_TRUE(loadedScenes.empty());
    EXPECT_TRUE(Play().play->IsInteractable());
    // The offer itself stays blocked after the failed try, while the plain start remains open.
    EXPECT_FALSE(Play().startBigger->interactable);
}

TEST_F(MainScreenTest, TheGiftAddsFiveHundredFloatsItAndGoesAwayUntilTheNextVisit) {
    StartMenu();
    auto& gift = *Screen().addCurrency;
    ASSERT_TRUE(RunUntil([&] { return gift.gameObject().activeSelf(); }, 70)) << "no ad came ready";
    Click(&gift, "gift");
    ASSERT_TRUE(RunUntil([this] { return Profile().currency == 500; }, 3));
    EXPECT_EQ(TextOf(Screen().currency->value), "500");
    EXPECT_EQ(Flying(), std::vector<std::string>{"+500"});
    EXPECT_NE(Stored().find("\"currency\":500"), std::string::npos);
    EXPECT_FALSE(gift.gameObject().activeSelf());
    // Announces a ready ad by hand. A gift still listening would show itself again, and the player
    // could take it twice in one visit.
    Zelvo::AdMediation::Instance().AdReadinessHasChanged.Raise(true);
    EXPECT_FALSE(gift.gameObject().activeSelf()) << "no longer follows the ad readiness";
    Frames(70);
    EXPECT_TRUE(Flying().empty()) << "the text rises for a second, then goes";

    // Showing the screen again without a change floats 0.
    Screen().Show();
    // Flying() was empty just before, so this single text comes from the second Show. A change of
    // 0 still gets a text, written without a plus sign.
    EXPECT_EQ(Flying(), std::vector<std::string>{"0"});
}

}  // namespace
