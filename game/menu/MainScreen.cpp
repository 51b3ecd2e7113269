/*
 * Runs the home window: button presses either hide it and then raise an event for another screen,
 * start a battle, or ask the ad service for a reward. Both ways to start a battle meet in
 * OnPlayClick, which checks the connection and hands over to LoadLevel once the window hides. Ad
 * results come back through Callback to a matching result handler. Init must come before any of
 * this, since it supplies the curtain, the camera and the metrics object passed to the ads.
 */
#include "game/menu/MainScreen.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Application.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameSettings.h"
#include "game/battle/LoadScreen.h"
#include "game/camera/MenuCamera.h"
#include "game/common/Loc.h"
#include "game/menu/Currency.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/RateUs.h"
#include "game/menu/SkillButton.h"
#include "game/menu/UserChangeName.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::MainScreen, "MainScreen");

namespace Zelvo::MainUI {

MainScreen::MainScreen() = default;
MainScreen::~MainScreen() = default;

void MainScreen::Describe(engine::FieldSet<MainScreen>& f) {
    DescribeAnimated(f);
    f.Field("rateUs", &MainScreen::rateUs).Required();
    f.Field("skillButton", &MainScreen::skillButton).Required();
    f.Field("playButtons", &MainScreen::playButtons).Required();
    f.Field("skinsButton", &MainScreen::skinsButton).Required();
    f.Field("optionsButton", &MainScreen::optionsButton).Required();
    f.Field("addCurrency", &MainScreen::addCurrency).Required();
    f.Field("currency", &MainScreen::currency).Required();
    f.Field("userChangeName", &MainScreen::userChangeName).Required();
    f.Field("noticeSkin", &MainScreen::noticeSkin).Required();
}

AdMediation::OnWatchedFn MainScreen::Callback(void (MainScreen::*handler)(RewardedResult)) {
    // The result arrives later, so the closure keeps an engine::Ref and looks the screen up again;
    // when the lookup gives null, the result is dropped instead of reaching a dead object.
    engine::Ref<MainScreen> self(this);
    return [self, handler](RewardedResult result) {
        if (MainScreen* screen = self.get()) (screen->*handler)(result);
    };
}

void MainScreen::Init(LoadScreen* curtain, MainCameraMoving* camera) {
    loadScreen = curtain;
    cameraMoving = camera;
    level = std::make_unique<MetricsLevel>("MainMenu", Persistent::PlayerData());
    rateUs->Init();
    skillButton->Init();
    playButtons->Init([this] { OnPlayClick(); }, [this] { OnGetBiggerClick(); });
    userChangeName->Init();
    // Only the subscriptions are guarded: a second Init renews the metrics object, the child
    // widgets and the caption without making each click count twice.
    if (!initialized) {
        initialized = true;
        skinsButton->onClick.Add(this, &MainScreen::OnSkinsClick);
        optionsButton->onClick.Add(this, &MainScreen::OnOptionsClick);
        addCurrency->onClick.Add(this, &MainScreen::OnGetCurrencyClick);
    }
    FollowGiftReadiness();
    noticeSkin->text = Loc::Text("SKIN");
}

void MainScreen::FollowGiftReadiness() {
    AdMediation& ads = AdMediation::Instance();
    // The event reports changes only, so the present state has to be read once by hand before
    // following it.
    addCurrency->gameObject().SetActive(ads.IsReadyToReward());
    if (followingGift) return;
    followingGift = true;
    // The token is kept because StopFollowingGift needs it to remove exactly this subscription.
    giftReadiness =
        ads.AdReadinessHasChanged.Add(this, [this](bool ready) { addCurrency->gameObject().SetActive(ready); });
}

void MainScreen::StopFollowingGift() {
    if (!followingGift) return;
    followingGift = false;
    AdMediation::Instance().AdReadinessHasChanged.Remove(giftReadiness);
}

void MainScreen::Show() {
    // Back after a start that could not go (no connection): the start buttons work again.
    if (playButtons && playButtons->play && playButtons->startBigger) playButtons->RestoreStartButtons();
    Halvane::UI::AnimatedWindow::Show();
    if (currency) currency->UpdateValue();
}

void MainScreen::OnPlayClick() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        // Nothing is unsubscribed on this path, so the window can be shown again later with its
        // buttons still working.
        Hide([this] { ConectionLosted.Raise(); });
        return;
    }
    playButtons->ClearEvent();
    // From here on a change in ad readiness can no longer switch the gift button back on while the
    // window is closing.
    StopFollowingGift();
    Hide([this] { LoadLevel(); });
}

void MainScreen::LoadLevel() {
    const int32_t next = GameLevel::Select();
    loadingLevel = next;
    if (loadScreen) {
        // The closure captures the level number by value and not the screen, so the load does not
        // depend on this window when the curtain has finished.
        loadScreen->HideCompleted.Add([next] { GameLevel::LoadLevel(next); });
        loadScreen->StartHide();
    } else {
        GameLevel::LoadLevel(next);
    }
    // Recorded on both paths; this save also writes the startBigger flag that a rewarded start has
    // set in the profile.
    Persistent::PlayerData().lastLoadedLevel = next;
    Persistent::Save();
}

void MainScreen::OnGetBiggerClick() {
    // Both start buttons are locked while the ad runs, so a second start cannot be requested
    // before the result is in.
    playButtons->play->interactable = false;
    playButtons->startBigger->interactable = false;
    AdMediation::Instance().ShowStartBiggerRewardedAd(level.get(), Callback(&MainScreen::OnGetBiggerRewardResult));
}

void MainScreen::OnGetBiggerRewardResult(RewardedResult result) {
    if (result == RewardedResult::Rewarded) {
        // Set before OnPlayClick, because the start it triggers ends in LoadLevel, where the
        // profile is saved.
        Persistent::PlayerData().startBigger = true;
        OnPlayClick();
        playButtons->ClearEvent();
        playButtons->play->gameObject().SetActive(false);
        return;
    }
    playButtons->startBigger->gameObject().SetActive(AdMediation::Instance().IsReadyToReward());
    // Without the reward the plain start is open again, and the bigger start stays visible only if
    // another ad is ready.
    playButtons->play->interactable = true;
}

void MainScreen::OnSkinsClick() {
    // MainUI::ShowSkinScreen sets the same flag from the SkinsClicked event; setting it here as
    // well means the camera need not wait for the Hide callback.
    if (cameraMoving) cameraMoving->focusOnPodium = true;
    Hide([this] { SkinsClicked.Raise(); });
}

void MainScreen::OnOptionsClick() {
    Hide([this] { OptionsClicked.Raise(); });
}

void MainScreen::OnGetCurrencyClick() {
    AdMediation::Instance().ShowAddCurrencyRewardedAd(level.get(), Callback(&MainScreen::OnGetCurrencyRewardResult));
}

void MainScreen::OnGetCurrencyRewardResult(RewardedResult result) {
    if (result == RewardedResult::Rewarded) {
        Persistent::PlayerData().TryAddCurrency(GameSettings::AddCurrencyForReward);
        Persistent::Save();
        currency->UpdateValue();
        // Unsubscribing keeps the button hidden after the gift is paid out: a later readiness
        // event would otherwise show it again. The next Init starts following anew.
        StopFollowingGift();
        addCurrency->gameObject().SetActive(false);
        return;
    }
    addCurrency->gameObject().SetActive(AdMediation::Instance().IsReadyToReward());
}

}  // namespace Zelvo::MainUI
