// The menu's start-up: the first start with the consent screen, a returning start, the curtain
// carried across, the rendering adapted to the device's memory and sound off during ads.
#include <algorithm>
#include <memory>

#include "engine/render/Light.h"
#include "engine/render/RenderWorld.h"
#include "game/camera/MenuCamera.h"
#include "game/menu/GDPRScreen.h"
#include "game/services/ServiceSettings.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "game/profile/SlimeCollection.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;

// Returning() is not in the set-up here, because the consent tests need a first start. The tests
// that need a known player call it themselves.
class StartupTest : public MenuTest {};

TEST_F(StartupTest, FirstStartAsksForConsentThenBuildsTheMenuSavesAndOpensTheCurtain) {
    // A first start means that no profile is stored; with one present the consent screen might not
    // come.
    ASSERT_FALSE(engine::Prefs::HasKey(Persistent::key));
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry()->ConsentScreen() != nullptr; }, 10)) << "no consent screen";
    // Before the answer the menu is not built: no main screen, nothing saved, the curtain closed.
    Frames(30);
    EXPECT_FALSE(Screen().gameObject().activeSelf());
    EXPECT_FALSE(Entry()->InitCompleted());
    EXPECT_FALSE(engine::Prefs::HasKey(Persistent::key));
    ASSERT_NE(Entry()->loadScreen, nullptr);
    EXPECT_TRUE(Entry()->loadScreen->gameObject().activeInHierarchy());

    GDPRScreen* consent = Entry()->ConsentScreen();
    // The start-up waits for this answer. The checks above ran 30 frames without it completing,
    // and the wait below needs the click.
    Click(consent->acceptButton, "accept");
    ASSERT_TRUE(RunUntil([this] { return Entry()->InitCompleted(); }, 5));
    EXPECT_EQ(Entry()->ConsentScreen(), nullptr);
    EXPECT_TRUE(Profile().hasUserConsent);
    EXPECT_TRUE(Profile().Triggered(TriggerType::ConsentAsked));
    EXPECT_TRUE(sdk->HasUserConsent()) << "the ad SDK is told of the consent";

    // The podium's check: the first avatar and every avatar that costs nothing are owned, the
    // first is selected, and the start-up saved it all.
    auto collection = SlimeCollection::Load("tables/SlimeCollection");
    // The list is optional, so it must be known to exist before the next line takes a reference
    // into it.
    ASSERT_TRUE(Profile().avatarReceived.has_value());
    const std::vector<int32_t>& owned = *Profile().avatarReceived;
    EXPECT_EQ(owned.front(), collection->FirstID());
    for (const AvatarAndCost& a : collection->avatarAndCosts) {
        // Only avatars without a cost must be owned. Nothing is claimed here about the others,
        // apart from the first one checked above.
        if (a.cost != CostType::none) continue;
        EXPECT_NE(std::find(owned.begin(), owned.end(), a.AvatarID), owned.end()) << "avatar " << a.AvatarID;
    }
    EXPECT_EQ(Profile().AvatarID, collection->FirstID());
    // The text is read from the store, so these checks prove a save and not just changed values in
    // memory.
    const std::string stored = Stored();
    EXPECT_NE(stored.find("\"hasUserConsent\":true"), std::string::npos);
    // The comma ends the number: without it an ID of 1 would also match a stored 12.
    EXPECT_NE(stored.find("\"AvatarID\":" + std::to_string(collection->FirstID()) + ","), std::string::npos);
    // A new record holds mode 0, which is repaired to 1 (Classic) when the mode is first read.
    EXPECT_NE(stored.find("\"playMode\":1"), std::string::npos);

    // The curtain opens after InitCompleted turns true, so it has its own wait. It is switched off
    // and not destroyed, which lets the next menu find it again.
    ASSERT_TRUE(RunUntil([this] { return !Entry()->loadScreen->gameObject().activeSelf(); }, 2)) << "the curtain stays";
    WaitForMainScreen();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << "sound on by default";
}

TEST_F(StartupTest, DecliningIsRecordedAndNotAskedAgain) {
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry()->ConsentScreen() != nullptr; }, 10));
    Click(Entry()->ConsentScreen()->declineButton, "decline");
    ASSERT_TRUE(RunUntil([this] { return Entry()->InitCompleted(); }, 5));
    EXPECT_FALSE(Profile().hasUserConsent);
    // hasUserConsent is false both for a player who declined and for one never asked. This flag
    // tells the two apart.
    EXPECT_TRUE(Profile().Triggered(TriggerType::ConsentAsked));
    EXPECT_FALSE(sdk->HasUserConsent());

    engine.LoadSceneNow("MainMenu");
    // The condition is polled from the moment of the load, so it checks Entry() for null before
    // using it.
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    EXPECT_EQ(Entry()->ConsentScreen(), nullptr) << "asked once";
}

// Each holder of the consent screen's life token (the screen, its buttons' subscriptions, the
// start-up's wait) lets go of it exactly once: once the screen is gone no count is left over,
// and none was dropped twice (which shows here as a count below zero).
TEST_F(StartupTest, TheConsentScreenIsReleasedOnceByEachHolder) {
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry()->ConsentScreen() != nullptr; }, 10));
    // Weak, so the token's block outlives the count for the check.
    const std::weak_ptr<engine::LifeToken> life = Entry()->ConsentScreen()->Life();
    Click(Entry()->ConsentScreen()->acceptButton, "accept");
    ASSERT_TRUE(RunUntil([this] { return Entry()->InitCompleted(); }, 5));
    Frames(1);
    EXPECT_EQ(life.use_count(), 0);
}

// The two links open their configured addresses through the URL opener; the service settings
// win over the layout; the terms fall back to the policy page; a link with no address is hidden.
TEST_F(StartupTest, ConsentLinksOpenTheConfiguredAddresses) {
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry()->ConsentScreen() != nullptr; }, 10));
    GDPRScreen& consent = *Entry()->ConsentScreen();
    const std::string layoutPrivacy = consent.privacyPolicy, layoutTerms = consent.termsOfService;
    ASSERT_FALSE(layoutPrivacy.empty());
    ASSERT_FALSE(layoutTerms.empty());
    const struct {
        const char* what;
        std::string layoutPrivacy, layoutTerms, setPrivacy, setTerms;
        std::string privacy, terms;  // opened; empty: the link is hidden
    } cases[] = {
        {"the layout's", layoutPrivacy, layoutTerms, "", "", layoutPrivacy, layoutTerms},
        {"the settings win", layoutPrivacy, layoutTerms, "https://a.example/p", "https://a.example/t",
         "https://a.example/p", "https://a.example/t"},
        {"terms fall back to the policy", "https://b.example/p", "", "", "", "https://b.example/p", "https://b.example/p"},
        {"none configured", "", "", "", "", "", ""},
        {"a bad layout address is not opened", "javascript:alert(1)", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        Zelvo::ServiceSettings settings;
        settings.privacyPolicyUrl = c.setPrivacy;
        settings.termsOfServiceUrl = c.setTerms;
        Zelvo::ServiceSettings::Set(settings);
        consent.privacyPolicy = c.layoutPrivacy;
        consent.termsOfService = c.layoutTerms;
        consent.Init();
        Frames(1);
        for (auto [button, address] : {std::pair{consent.privacyPolicyButton, c.privacy},
                                       std::pair{consent.termsServiceButton, c.terms}}) {
            EXPECT_EQ(button->gameObject().activeSelf(), !address.empty()) << c.what << ": " << button->gameObject().name;
            if (address.empty()) continue;
            const size_t opened = browser->Opened().size();
            Click(button, button->gameObject().name.c_str());
            ASSERT_EQ(browser->Opened().size(), opened + 1) << c.what;
            EXPECT_EQ(browser->Opened().back(), address) << c.what;
        }
    }
    Zelvo::ServiceSettings::Reset();
    EXPECT_FALSE(consent.IsAnswered()) << "the links answer nothing";
}

TEST_F(StartupTest, TheCurtainIsMadeOnceAndFoundAgainByTheNextMenu) {
    Returning();
    StartMenu();
    LoadScreen* first = Entry()->loadScreen;
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    EXPECT_EQ(Entry()->loadScreen, first);
    // The argument true counts inactive objects too, so a second curtain that is switched off
    // would also be found.
    EXPECT_EQ(engine::FindObjectsOfType<LoadScreen>(true).size(), 1u);
}

TEST_F(StartupTest, AfterATopThreeFinishTheProgressRevealShowsInsteadOfTheMainScreen) {
    Returning();
    // The flag must be set and saved before the scene loads, as the start-up chooses the opening
    // screen from it.
    Profile().firstSecondThirdPlace = 1;
    Profile().justPassedfirstSecondThirdPlace = true;
    Persistent::Save();
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    Frames(30);
    EXPECT_FALSE(Screen().gameObject().activeSelf());
    ASSERT_NE(UI().avatarScreen, nullptr);
    EXPECT_TRUE(UI().avatarScreen->gameObject().activeInHierarchy());
    EXPECT_TRUE(Entry()->cameraMoving->focusOnPodium) << "the camera turns to the podium";
    // The reveal uses the flag up and saves that, otherwise every later visit would open on the
    // podium again.
    EXPECT_FALSE(Profile().justPassedfirstSecondThirdPlace);
    EXPECT_NE(Stored().find("\"justPassedfirstSecondThirdPlace\":false"), std::string::npos);

    // The next visit (no new top-three finish) opens on the main screen.
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    WaitForMainScreen();
    EXPECT_FALSE(UI().avatarScreen->gameObject().activeInHierarchy());
    EXPECT_FALSE(Entry()->cameraMoving->focusOnPodium);
}

TEST_F(StartupTest, RenderingFollowsTheDevicesMemory) {
    // The cases lie on both sides of two limits: shadows come on somewhere above 3000 and up to
    // 4000 MB, full scale somewhere above 4000 and up to 4200 MB. The exact limits are not fixed
    // here.
    struct Case {
        int mb;
        bool shadows;
        float scale;
    } cases[] = {{3000, false, 0.75f}, {4000, true, 0.75f}, {4200, true, 1.0f}};
    for (const Case& c : cases) {
        // Each case gets its own light with soft shadows, so shadows turned off for 3000 MB do not
        // carry over into the 4000 MB case.
        engine::GameObject* o = engine::GameObject::Create("Sun");
        auto* sun = o->AddComponent<engine::Light>();
        sun->shadows = engine::LightShadows::Soft;
        engine::SystemInfo::SetSystemMemorySizeOverride(c.mb);
        EntryPointMain::AdaptPerfomance();
        EXPECT_EQ(sun->shadows != engine::LightShadows::None, c.shadows) << c.mb << " MB";
        EXPECT_FLOAT_EQ(engine::RenderSettings::renderScale(), c.scale) << c.mb << " MB";
        // Destroyed at once, so the light is gone before the next case adapts the scene.
        engine::DestroyImmediate(o);
    }
}

TEST_F(StartupTest, AnAdSilencesTheGameAndTheSettingComesBackAfter) {
    Returning();
    StartMenu();
    // Only the profile field is changed, without the options switch. The volume after the ad must
    // therefore come from the setting and not from the volume heard before the ad: in the second
    // round that was 1, and 0 is expected.
    for (bool soundOn : {true, false}) {
        Profile().sound = soundOn;
        Zelvo::AdMediation::Instance().AdStarted.Raise();
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
        Zelvo::AdMediation::Instance().AdFinished.Raise();
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), soundOn ? 1.0f : 0.0f);
    }
}

}  // namespace
