// The avatars screen inside the real menu scene: the podium and the camera on the markers of the
// city played next, the skins button leading to the screen and back, buying and selecting an
// avatar, the badge of an achievement avatar on the skins button, and the progress reveal that
// replaces the main screen after a top-three finish. Everything pressed through the pointer.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/RectTransform.h"
#include "game/avatar/Slime.h"
#include "game/camera/MenuCamera.h"
#include "game/menu/Currency.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/menu/avatars/AvatarProgressEvent.h"
#include "game/menu/avatars/AvatarScreenButtons.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "game/menu/avatars/Progress.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using engine::Vector3;

// Plays the whole menu as a returning player and checks the profile, the camera, the podium and
// the stored save together. Each test writes and saves its profile before the scene loads, because
// start-up decides from it which screen comes first. The accessors go through the entry point
// found in the scene, so they work only once the menu is loaded. After a press the tests step the
// engine until a condition holds, then compare state.
class AvatarsInMenuTest : public menutest::MenuTest {
protected:
    Zelvo::MainUI::AvatarsScreen& Avatars() const { return *UI().avatarScreen; }
    Zelvo::MainMenu::AvatarPodium& Podium() const { return *UI().avatarPodium; }
    MainCameraMoving& Camera() const { return *UI().cameraMoving; }

    // Tries the path below each root object, so it leaves out the root's own name. A missing
    // marker records a failure and gives the zero vector, as a fatal assertion cannot be used in a
    // function that returns a value.
    Vector3 Marker(const std::string& path) const {
        for (engine::GameObject* o : engine.AllObjects())
            if (!o->transform().parent())
                if (engine::Transform* t = o->transform().Find(path)) return t->position();
        ADD_FAILURE() << "no " << path << " in the menu scene";
        return Vector3();
    }

    // Being active is not enough, as a screen may be visible before it takes presses. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void WaitForAvatars() {
        ASSERT_TRUE(RunUntil([this] { return Avatars().gameObject().activeInHierarchy() && Avatars().canvasGroup->interactable; }, 5))
            << "the avatars screen did not show";
    }
    // Until the avatars on the podium have changed places.
    void Settle() {
        ASSERT_TRUE(RunUntil([this] { return !Podium().onMove; }, 2));
    }
};

TEST_F(AvatarsInMenuTest, SkinsButtonBuyingAndSelectingOnThePodiumOfTheNextCity) {
    Returning();
    Profile().lastLoadedLevel = 1;  // the village comes next
    Profile().currency = 600;
    Persistent::Save();
    StartMenu();

    const Vector3 spot = Marker("PodiumSpots/Village");
    EXPECT_LT((Podium().transform().position() - spot).magnitude(), 1e-3f);
    // With lastLoadedLevel 1 the camera picks 2, which is also Village's index in the fixture's
    // buildList, counted from zero.
    EXPECT_EQ(Camera().levelSelect, 2);
    EXPECT_LT((Camera().transform().position() - Marker("CameraPoses/VillageStart")).magnitude(), 0.05f);
    Zelvo::Avatar::Slime* shown = Podium().SlimeOf(Profile().AvatarID);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->gameObject().activeInHierarchy());

    Click(Screen().skinsButton, "skins");
    WaitForAvatars();
    EXPECT_TRUE(Camera().focusOnPodium);
    // The condition is never true, so this just lets 1.5 seconds pass, about 90 steps, for the
    // camera to travel.
    RunUntil([] { return false; }, 1.5);
    EXPECT_LT((Camera().transform().position() - Marker("CameraPoses/VillageFocus")).magnitude(), 0.05f)
        << "the camera came close to the podium";

    // Each switch must end before the next press, so that the two presses count as two moves.
    for (int i = 0; i < 2; ++i) {
        Click(Avatars().nextButton, "next");
        Settle();
    }
    ASSERT_EQ(Podium().GetSelectedAvatarID(), 3);
    Click(Avatars().currencyBuyButton->button, "buy");
    ASSERT_TRUE(RunUntil([this] { return Profile().IsAvatarRecieved(3); }, 1));
    // 600 at the start less 500 for avatar 3 leaves 100, and the label has to follow the profile.
    EXPECT_EQ(Profile().currency, 100);
    EXPECT_EQ(Avatars().currency->value->text, "100");
    Click(Avatars().selectButton->button, "select");
    WaitForMainScreen();
    EXPECT_EQ(Profile().AvatarID, 3);
    // Looks in the raw stored text, so a choice changed only in memory would fail.
    EXPECT_NE(Stored().find("\"AvatarID\":3"), std::string::npos);
    EXPECT_FALSE(Camera().focusOnPodium);
    EXPECT_FALSE(Avatars().gameObject().activeInHierarchy());
    EXPECT_TRUE(Podium().SlimeOf(3)->gameObject().activeInHierarchy());
}

TEST_F(AvatarsInMenuTest, AnAchievementAvatarShowsTheBadgeOnTheSkinsButtonUntilItIsSeen) {
    Returning();
    Profile().firstPlace = 5;  // Champ
    Persistent::Save();
    StartMenu();
    // Nothing has been pressed yet: start-up itself grants avatar 11 for the five first places.
    EXPECT_TRUE(Profile().IsAvatarRecieved(11));
    engine::GameObject* badge = Avatars().newAvatarSign;
    ASSERT_TRUE(badge->activeInHierarchy());
    EXPECT_EQ(Avatars().newAvatarCount->text, "1");
    // The avatars screen holds the pointer, but the parent is the main screen's button, so the
    // badge is visible or hidden along with that button.
    EXPECT_EQ(badge->transform().parent(), &Screen().skinsButton->transform()) << "the badge rides on the skins button";

    Click(Screen().skinsButton, "skins");
    WaitForAvatars();
    // Two presses end on avatar 3 in the purchase test; ten end on 11, eight presses and eight ids
    // further.
    for (int i = 0; i < 10; ++i) {
        Click(Avatars().nextButton, "next");
        Settle();
    }
    ASSERT_EQ(Podium().GetSelectedAvatarID(), 11);
    EXPECT_TRUE(Avatars().newSlimeText->activeInHierarchy());
    Click(Avatars().exitButton, "exit");
    WaitForMainScreen();
    // This means something only after the main screen is back: under a hidden parent the badge
    // would read as inactive whether seen or not.
    EXPECT_FALSE(badge->activeInHierarchy());
    // Exactly one entry: viewing the avatar must not add a second to the one granted at start-up.
    const std::vector<int32_t> owned = *Profile().avatarReceived;
    EXPECT_EQ(std::count(owned.begin(), owned.end(), 11), 1);
}

TEST_F(AvatarsInMenuTest, ATopThreeFinishShowsTheRevealInsteadOfTheMainScreen) {
    Returning();
    Profile().firstSecondThirdPlace = 3;
    Profile().justPassedfirstSecondThirdPlace = true;
    Persistent::Save();
    // StartMenu would fail here, since it ends by waiting for the main screen, which the reveal
    // replaces.
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    EXPECT_FALSE(Profile().justPassedfirstSecondThirdPlace);
    EXPECT_FALSE(Screen().gameObject().activeInHierarchy());
    EXPECT_TRUE(Camera().focusOnPodium);
    EXPECT_EQ(Podium().GetSelectedAvatarID(), 16);
    EXPECT_TRUE(Avatars().progress->gameObject().activeInHierarchy());
    EXPECT_TRUE(Profile().IsAvatarRecieved(16)) << "the first rung is granted at once, before the bar fills";
    ASSERT_TRUE(RunUntil([this] { return Avatars().progress->percent->text == "100%" &&
                                         Avatars().selectButton->button->gameObject().activeInHierarchy(); }, 4));
    Click(Avatars().selectButton->button, "select");
    WaitForMainScreen();
    EXPECT_EQ(Profile().AvatarID, 16);
}

// Back while the bar fills to a completed rung: the avatar is the player's all the same.
TEST_F(AvatarsInMenuTest, LeavingWhileTheBarFillsKeepsTheCompletedRung) {
    Returning();
    Profile().firstSecondThirdPlace = 3;
    Profile().justPassedfirstSecondThirdPlace = true;
    Persistent::Save();
    engine.LoadSceneNow("MainMenu");
    // Start-up may end before the exit button takes presses, so both are awaited.
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted() &&
                                         Avatars().exitButton->IsInteractable(); }, 10));
    // Guards the case under test: with the bar already full, the rest could pass without ever
    // leaving early.
    ASSERT_TRUE(Avatars().progress->Filling());
    Click(Avatars().exitButton, "exit while the bar fills");
    WaitForMainScreen();
    EXPECT_TRUE(Profile().IsAvatarRecieved(16));
    // Saved: a fresh read of the store has it too.
    Persistent::Reset();
    EXPECT_TRUE(Persistent::PlayerData().IsAvatarRecieved(16));
}

TEST_F(AvatarsInMenuTest, WithoutATopThreeFinishTheMainScreenShowsAsUsual) {
    Returning();
    Profile().firstSecondThirdPlace = 3;  // earlier finishes; the last battle ended fourth
    Profile().justPassedfirstSecondThirdPlace = false;
    Persistent::Save();
    StartMenu();
    EXPECT_FALSE(Camera().focusOnPodium);
    EXPECT_EQ(Podium().GetSelectedAvatarID(), Profile().AvatarID);
    EXPECT_FALSE(Avatars().gameObject().activeInHierarchy());
    // Three more seconds give a late reveal time to show itself. The count of 3 alone must not
    // grant avatar 16; in the reveal tests the same count comes with the flag set.
    RunUntil([] { return false; }, 3);
    EXPECT_FALSE(Profile().IsAvatarRecieved(16));
}

}  // namespace
