// The avatar progress event: which rung a count of top-three finishes is on, and the reveal on
// the avatars screen (the bar, the grant at once or after an ad, refusing), pressed through the
// pointer path.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ui/RectTransform.h"
#include "tests/game/menu/avatars/AvatarsTestSupport.h"

namespace {

using avatarstest::AvatarsTest;
using engine::ScriptedAdSdk;
using Zelvo::MainMenu::AvatarProgressEvent;

class ProgressEventTest : public AvatarsTest {
protected:
    // Null until Reveal is called, and fetched again by each call because Start sets up the screen
    // anew.
    AvatarProgressEvent* ladder = nullptr;

    // What the menu start-up does after a top-three finish with `count` of them.
    bool Reveal(int count, bool adReady = true) {
        // The finish count and the flag go into the profile before Start, as a finished battle
        // would have left them.
        Profile().firstSecondThirdPlace = count;
        Profile().justPassedfirstSecondThirdPlace = true;
        Start();
        sdk->SetReady(avatarstest::kUnit, adReady);
        ladder = screen->ProgressEvent();
        EXPECT_NE(ladder, nullptr);
        ladder->Init();
        // The exit comes before the podium, camera or screen is touched, so a finished ladder
        // leaves the menu as it was. Otherwise the avatar is placed first and the screen then
        // opens over it.
        if (!ladder->NeedToShowProgress()) return false;
        podium->ShowAvatarImmediately(ladder->NeedShowAvatarID());
        camera->focusOnPodium = true;
        screen->ShowProgressAvatar(ladder->Current(), ladder->Max(), ladder->WithViewAd());
        return true;
    }

    // The pause before the fill and the fill itself.
    void LetTheBarFill() { Frames(170); }

    // The width is the fill's own, not its size on screen, so the expected numbers do not depend
    // on the window.
    float FillWidth() const { return screen->progress->fill->rect().width; }
    const std::string& Percent() const { return screen->progress->percent->text; }
};

TEST(AvatarProgressLadder, TheRungOfACountOfTopThreeFinishes) {
    // A bare engine is enough here: the count is passed to Init directly, so no profile, podium or
    // screen is needed.
    engine::Engine engine;
    auto* ladder = engine::GameObject::Create("Ladder")->AddComponent<AvatarProgressEvent>();
    ladder->eventAvatarsID = {16, 17, 18};
    // Each rung has its own number of finishes, and the limits are their running sums: 3, 3 + 5 =
    // 8 and 8 + 5 = 13. A count of 9 lies above 8 and within 13, so it is the first of five
    // finishes towards avatar 18. Only the first rung comes without an ad. Counts of 0 and 14 lie
    // outside the ladder.
    ladder->playedLevel = {3, 5, 5};
    const struct {
        int count;
        bool show;
        int avatar, current, max;
        bool ad;
    } cases[] = {
        {1, true, 16, 1, 3, false}, {3, true, 16, 3, 3, false}, {4, true, 17, 1, 5, true},
        {8, true, 17, 5, 5, true},  {9, true, 18, 1, 5, true},  {13, true, 18, 5, 5, true},
        {14, false, 0, 0, 0, false}, {0, false, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ladder->Init(c.count);
        // The same object is initialised for each count, so the sums must be rebuilt and not
        // appended to the old ones.
        EXPECT_EQ(ladder->needLevels, (std::vector<int32_t>{3, 8, 13}));
        ASSERT_EQ(ladder->NeedToShowProgress(), c.show);
        if (!c.show) continue;
        EXPECT_EQ(ladder->NeedShowAvatarID(), c.avatar);
        EXPECT_EQ(ladder->Current(), c.current);
        EXPECT_EQ(ladder->Max(), c.max);
        EXPECT_EQ(ladder->WithViewAd(), c.ad);
    }

    ladder->eventAvatarsID.clear();
    ladder->playedLevel.clear();
    ladder->Init(1);
    EXPECT_FALSE(ladder->NeedToShowProgress()) << "an empty ladder shows nothing";

    // The two lists must be equally long and each rung must take at least one finish. Init throws
    // on either mistake, where an empty ladder is accepted.
    ladder->eventAvatarsID = {16, 17};
    ladder->playedLevel = {3};
    EXPECT_THROW(ladder->Init(1), std::logic_error);
    ladder->playedLevel = {3, 0};
    EXPECT_THROW(ladder->Init(1), std::logic_error);
}

TEST_F(ProgressEventTest, TheBarFillsByOneFinishAndTheFirstRungIsGrantedAtOnce) {
    const struct {
        int count;
        float width;  // of a 600 bar
        const char* percent;
        int granted;  // 0: none
    } cases[] = {{1, 200, "33%", 0}, {2, 400, "66%", 0}, {3, 600, "100%", 16}, {4, 120, "20%", 0}, {8, 600, "100%", 0}};
    // The expected width is 600 times the current finish over those the rung needs: for a count of
    // 2 that is 600 * 2 / 3 = 400. The percentage is cut and not rounded, so two thirds read 66%.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Persistent::Reset();
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        // Resetting the profile does not clear the reports, which add up over the cases, so each
        // case measures only its own increase.
        const size_t unlocksBefore = Unlocks().size();
        // No ad can be shown: a completed later rung is granted without one.
        ASSERT_TRUE(Reveal(c.count, false));
        EXPECT_TRUE(Shown(screen->progress));
        EXPECT_FALSE(Shown(screen->nextButton));
        EXPECT_FALSE(Shown(screen->prevButton));
        EXPECT_FALSE(Shown(screen->selectButton));
        EXPECT_FALSE(Shown(screen->currencyBuyButton));
        Frames(60);
        // Filling() is already true during the pause, before the bar moves.
        EXPECT_TRUE(screen->progress->Filling()) << "the bar waits before it fills";
        LetTheBarFill();
        // With a count of 3 the bar is already hidden at this point, but its last width can still
        // be read.
        EXPECT_NEAR(FillWidth(), c.width, 0.5f);
        EXPECT_EQ(Percent(), c.percent);
        const int shown = ladder->NeedShowAvatarID();
        // The table has 0 in the granted column for this count, so the case is checked here and
        // leaves the loop before that column is used.
        if (c.count == 8) {
            EXPECT_TRUE(Profile().IsAvatarRecieved(17)) << "no ad ready: granted at once";
            EXPECT_EQ(Unlocks().size(), unlocksBefore + 1);
            continue;
        }
        EXPECT_EQ(Profile().IsAvatarRecieved(shown), c.granted != 0);
        EXPECT_TRUE(Shown(screen->exitButton));
        if (c.granted) {
            const auto unlocks = Unlocks();
            ASSERT_EQ(unlocks.size(), unlocksBefore + 1);
            // The first rung is reported with the ads reason although no ad is shown for it.
            EXPECT_NE(unlocks.back().find(Unlock("Star", "specific_ads")), std::string::npos) << unlocks.back();
            EXPECT_TRUE(Shown(screen->nextButton));
            EXPECT_TRUE(Shown(screen->prevButton));
            EXPECT_TRUE(Shown(screen->selectButton));
            EXPECT_FALSE(Shown(screen->progress));
        } else {
            EXPECT_EQ(Unlocks().size(), unlocksBefore);
            EXPECT_FALSE(Shown(screen->progressWatchAdButton));
        }
    }
}

TEST_F(ProgressEventTest, ACompletedLaterRungAsksForAnAdAndCanBeRefused) {
    // An ad is ready by default, which is the one difference from the same count in the test above
    // and turns the grant into an offer.
    ASSERT_TRUE(Reveal(8));
    EXPECT_FALSE(Shown(screen->exitButton)) << "with an ad to watch, the way out is the refuse button";
    LetTheBarFill();
    EXPECT_FALSE(Shown(screen->progress));
    ASSERT_TRUE(Shown(screen->progressWatchAdButton));
    ASSERT_TRUE(Shown(screen->refuseProgressWatchAdButton));
    EXPECT_EQ(screen->progressWatchAdButton->label->text, "I want it!");
    EXPECT_EQ(screen->refuseProgressWatchAdButton->label->text, "No, thanks");
    EXPECT_EQ(screen->description->text->text, "Watch an ad to get this slime!");
    EXPECT_FALSE(Profile().IsAvatarRecieved(17));

    int exits = 0;
    screen->OnExit.Add([&] { ++exits; });
    // Refusing works as leaving the screen: one exit, the camera released, the selected avatar
    // back, and neither a grant nor a report.
    Click(*screen->refuseProgressWatchAdButton);
    Frames(40);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(Profile().IsAvatarRecieved(17));
    EXPECT_FALSE(camera->focusOnPodium);
    EXPECT_EQ(Displayed(), Profile().AvatarID) << "the selected avatar is back on the podium";
    EXPECT_TRUE(Unlocks().empty());
}

TEST_F(ProgressEventTest, AFailedAdIsOfferedAgainAndAWatchedOneGrantsTheAvatar) {
    ASSERT_TRUE(Reveal(8));
    LetTheBarFill();
    ASSERT_TRUE(Shown(screen->progressWatchAdButton));

    // The result arrives only during the frames after the press, so the button's blocked state can
    // be seen in between.
    sdk->QueueShow(ScriptedAdSdk::ClosedEarly(0.3));
    Click(*screen->progressWatchAdButton);
    EXPECT_FALSE(screen->progressWatchAdButton->Interactable()) << "no second ad while one runs";
    Frames(60);
    EXPECT_FALSE(Profile().IsAvatarRecieved(17));
    EXPECT_TRUE(Shown(screen->progressWatchAdButton));
    // Unlike the reward button in normal browsing, this one becomes usable again without the
    // screen being refreshed.
    EXPECT_TRUE(screen->progressWatchAdButton->Interactable()) << "another try";

    sdk->QueueShow(ScriptedAdSdk::Watched(0.3));
    Click(*screen->progressWatchAdButton);
    Frames(60);
    // After the grant the screen turns into the normal browsing view, and the exit button that the
    // offer kept hidden comes back.
    EXPECT_TRUE(Profile().IsAvatarRecieved(17));
    EXPECT_FALSE(Shown(screen->progressWatchAdButton));
    EXPECT_FALSE(Shown(screen->refuseProgressWatchAdButton));
    EXPECT_TRUE(Shown(screen->selectButton));
    EXPECT_TRUE(Shown(screen->nextButton));
    EXPECT_TRUE(Shown(screen->exitButton));
    const auto unlocks = Unlocks();
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_NE(unlocks[0].find(Unlock("Nova", "specific_ads")), std::string::npos) << unlocks[0];

    // Selecting it right away.
    Click(*screen->selectButton);
    EXPECT_EQ(Profile().AvatarID, 17);
}

TEST_F(ProgressEventTest, AFinishedLadderShowsNothing) {
    // A count of 14 is one past the last limit of 13, so Reveal stops before it opens the screen.
    EXPECT_FALSE(Reveal(14));
    EXPECT_FALSE(Shown(screen->progress));
    EXPECT_FALSE(screen->gameObject().activeSelf());
}

}  // namespace
