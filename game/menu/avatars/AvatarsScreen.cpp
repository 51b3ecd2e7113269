/*
 * Turns the podium's displayed entry and the player's profile into the buttons and texts to show,
 * and turns clicks into selecting, buying or watching ads. Init must come first, as it supplies
 * the podium and connects the clicks. Browsing and completed actions end in ShowRequiredUI, which
 * rebuilds the optional elements from the current state. ShowProgressAvatar is a second mode that
 * reveals the displayed avatar with a filling bar and goes back to browsing through
 * GrantProgressAvatar. Ad results arrive later by callback, so the avatar concerned is kept in
 * rewardAvatarID or progressAvatarID.
 */
#include "game/menu/avatars/AvatarsScreen.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/camera/MenuCamera.h"
#include "game/common/Loc.h"
#include "game/menu/Currency.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/menu/avatars/AvatarProgressEvent.h"
#include "game/menu/avatars/AvatarScreenButtons.h"
#include "game/menu/avatars/Progress.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::AvatarsScreen, "AvatarsScreen");

namespace Zelvo::MainUI {

using Zelvo::MainMenu::AvatarPodium;

AvatarsScreen::AvatarsScreen() = default;
AvatarsScreen::~AvatarsScreen() = default;

void AvatarsScreen::Describe(engine::FieldSet<AvatarsScreen>& f) {
    DescribeAnimated(f);
    f.Field("nextButton", &AvatarsScreen::nextButton).Required();
    f.Field("prevButton", &AvatarsScreen::prevButton).Required();
    f.Field("exitButton", &AvatarsScreen::exitButton).Required();
    f.Field("selectButton", &AvatarsScreen::selectButton).Required();
    f.Field("currencyBuyButton", &AvatarsScreen::currencyBuyButton).Required();
    f.Field("rewardButton", &AvatarsScreen::rewardButton).Required();
    f.Field("progressWatchAdButton", &AvatarsScreen::progressWatchAdButton).Required();
    f.Field("refuseProgressWatchAdButton", &AvatarsScreen::refuseProgressWatchAdButton).Required();
    f.Field("derivedNecessary", &AvatarsScreen::derivedNecessary).Required();
    f.Field("description", &AvatarsScreen::description).Required();
    f.Field("currency", &AvatarsScreen::currency).Required();
    f.Field("progress", &AvatarsScreen::progress).Required();
    f.Field("newAvatarSign", &AvatarsScreen::newAvatarSign).Required();
    f.Field("newAvatarCount", &AvatarsScreen::newAvatarCount).Required();
    f.Field("newSlimeText", &AvatarsScreen::newSlimeText).Required();
    // Optional, unlike the others, which is why its uses are guarded by a null check.
    f.Field("selectedMark", &AvatarsScreen::selectedMark);
}

void AvatarsScreen::Awake() { AnimatedWindow::Awake(); }

// The methods here reach the podium through this accessor, so using the screen before Init gives a
// clear error instead of a null dereference.
AvatarPodium& AvatarsScreen::Podium() const {
    if (!avatarPodium) throw std::logic_error("AvatarsScreen '" + gameObject().Path() + "': Init it with a podium");
    return *avatarPodium;
}

// The returned screen still needs Init with a podium before it can be shown.
AvatarsScreen& AvatarsScreen::Create(engine::Transform* parent) {
    engine::GameObject* root = engine::DataLoader::BuildTemplate(engine::Engine::Current(), "ui/menu/Avatars", parent);
    auto* screen = root ? root->GetComponentInChildren<AvatarsScreen>(true) : nullptr;
    if (!screen) throw std::logic_error("ui/menu/Avatars: the layout has no AvatarsScreen");
    return *screen;
}

// Climbs to the topmost parent and searches down from there, because the ladder may sit elsewhere
// in the layout than under the screen. Returns null when the layout has none.
Zelvo::MainMenu::AvatarProgressEvent* AvatarsScreen::ProgressEvent() const {
    engine::Transform* t = &transform();
    while (t->parent()) t = t->parent();
    return t->gameObject().GetComponentInChildren<Zelvo::MainMenu::AvatarProgressEvent>(true);
}

// Moves the badge onto another element, 10 units in from its (1, 1) corner. The badge is still
// updated through newAvatarSign, wherever it hangs.
void AvatarsScreen::AttachNewAvatarSign(engine::RectTransform& target) {
    engine::RectTransform& badge = engine::RequireRectTransform(*newAvatarSign);
    newAvatarSign->transform().SetParent(&target.transform(), false);
    badge.SetAnchorMin({1, 1});
    badge.SetAnchorMax({1, 1});
    badge.SetAnchoredPosition({-10, -10});
}

// ---- set-up

void AvatarsScreen::Init(AvatarPodium* podium, MainCameraMoving* camera) {
    if (!podium) throw std::logic_error("AvatarsScreen '" + gameObject().Path() + "': Init without a podium");
    avatarPodium = podium;
    cameraMoving = camera;
    if (!level) level = std::make_unique<MetricsLevel>("MainMenu", Persistent::PlayerData());
    if (!initialized) {
        initialized = true;
        nextButton->onClick.Add(this, &AvatarsScreen::NextAvatar);
        prevButton->onClick.Add(this, &AvatarsScreen::PrevAvatr);
        exitButton->onClick.Add(this, &AvatarsScreen::OnExitClick);
        // The buttons need their Init before ShowRequiredUI runs below, because FormRequest may
        // call SetInteractable, which throws on a button without it.
        selectButton->Init();
        currencyBuyButton->Init();
        rewardButton->Init();
        progressWatchAdButton->Init();
        refuseProgressWatchAdButton->Init();
        selectButton->Clicked.Add(this, &AvatarsScreen::SelectAvatar);
        currencyBuyButton->Clicked.Add(this, &AvatarsScreen::TryBuyAvatarForCurrency);
        rewardButton->Clicked.Add(this, &AvatarsScreen::TryWatchAdsReward);
        progressWatchAdButton->Clicked.Add(this, &AvatarsScreen::TryWatchAdsProgress);
        refuseProgressWatchAdButton->Clicked.Add(this, &AvatarsScreen::OnExitClick);
    }
    UpdateNewAvatarSign();
    ActivateAllElements(false);
    ShowRequiredUI();
}

void AvatarsScreen::Open() {
    if (cameraMoving) cameraMoving->focusOnPodium = true;
    Show();
}

void AvatarsScreen::Close() { OnExitClick(); }

void AvatarsScreen::Show() {
    AnimatedWindow::Show();
    // ShowProgressAvatar may have left the arrows or the exit button hidden, so a normal opening
    // brings them back.
    SetNavigationActive(true);
    ShowRequiredUI();
}

void AvatarsScreen::SetNavigationActive(bool active) {
    nextButton->gameObject().SetActive(active);
    prevButton->gameObject().SetActive(active);
    exitButton->gameObject().SetActive(active);
}

// Counts the granted avatars not yet looked at; the badge disappears at zero.
void AvatarsScreen::UpdateNewAvatarSign() {
    const int n = Podium().AvatarForAchievementsCount();
    if (n <= 0) {
        newAvatarSign->SetActive(false);
        return;
    }
    newAvatarSign->SetActive(true);
    newAvatarCount->text = std::to_string(n);
}

// The selected mark is switched off here but not on, as it belongs to one state that
// ShowRequiredUI turns on itself.
void AvatarsScreen::ActivateAllElements(bool active) {
    selectButton->Active(active);
    currencyBuyButton->Active(active);
    rewardButton->Active(active);
    derivedNecessary->Active(active);
    description->Active(active);
    currency->Active(active);
    progress->Active(active);
    progressWatchAdButton->Active(active);
    refuseProgressWatchAdButton->Active(active);
    if (selectedMark && !active) selectedMark->SetActive(false);
}

// Picks one of three states for the displayed avatar: chosen (the mark), owned but not chosen (the
// select button), or not owned (what it costs). Call it after anything that changes the display,
// ownership or selection, since nothing here updates by itself.
void AvatarsScreen::ShowRequiredUI() {
    AvatarPodium& podium = Podium();
    nextButton->interactable = podium.CanSwitchToNextChar();
    prevButton->interactable = podium.CanSwitchToPreChar();

    const int id = podium.GetSelectedAvatarID();
    if (podium.IsAvatarInAddedForAchievements(id)) {
        // Being displayed counts as looked at, so the next badge refresh shows one fewer.
        podium.RemoveIDFromAvatarForAchievements(id);
        newSlimeText->SetActive(true);
        // Granted and reported at the menu start already: this adds and reports nothing.
        podium.AddAvatar(id, "specific_achievement");
    } else {
        newSlimeText->SetActive(false);
    }

    // Tested before ownership: a chosen avatar is normally owned too and would otherwise be
    // offered for selection again.
    if (podium.IsAvatarSelected()) {
        ActivateAllElements(false);
        if (selectedMark) selectedMark->SetActive(true);
    } else if (podium.IsAvatarRecived()) {
        ActivateAllElements(false);
        selectButton->Active(true);
    } else {
        FormRequest(podium.GetCostTypeAvatar(), podium.GetCostValueAvatar(), id);
    }
}

// Shows the price of an avatar that is not owned. The two helpers fill in the requirement text and
// the "reached/needed" count, and each case switches on just the elements it needs after the
// general clearing.
void AvatarsScreen::FormRequest(CostType costType, int cost, int ID) {
    ActivateAllElements(false);
    PlayerData& pd = Persistent::PlayerData();
    auto describe = [&](const char* key) {
        description->Active(true);
        description->SetText(Loc::FormattedText(key, {cost}));
    };
    auto count = [&](int reached) {
        derivedNecessary->Active(true);
        derivedNecessary->SetInscription(reached, cost);
    };
    switch (costType) {
        case CostType::FirstPlace:
            describe("FIRSTPLC");
            count(pd.firstPlace);
            break;
        case CostType::PassedLevel:
            describe("PASSEDLVL");
            count(pd.passedLevel);
            break;
        case CostType::DistanceTraveled:
            describe("DISTANCE");
            // The fraction is cut off, not rounded: a distance of 99.9 with a cost of 100 reads
            // 99/100, in line with the avatar not being granted yet.
            count(static_cast<int>(pd.distance));
            break;
        case CostType::EatBuilding:
            describe("BUILDING");
            count(pd.eatBuilding);
            break;
        case CostType::EatEnemyAtOnce:
            describe("ENEMYONCE");
            break;
        case CostType::Currency:
            currencyBuyButton->Active(true);
            currencyBuyButton->SetPrice(cost);
            currency->Active(true);
            currency->UpdateValue();
            break;
        case CostType::Reward: {
            describe("REWARDAVATARTIME");
            int watched = pd.GetCountViewedAdsForAvatar(ID);
            // -1 stands for no count yet and is displayed as 0.
            if (watched == -1) {
                Persistent::Save();
                watched = 0;
            }
            rewardButton->Active(true);
            rewardButton->SetInscription(watched, cost);
            // The button stays visible without an available ad but cannot be pressed.
            rewardButton->SetInteractable(AdMediation::Instance().RewardedReady());
            break;
        }
        default:
            break;
    }
}

// ---- browsing and choosing

void AvatarsScreen::NextAvatar() {
    // Locked before the switch, not after it: when there is nothing to switch to, SwitchAvatar
    // runs the callback at once, and a later lock would then stay on.
    exitButton->interactable = false;
    Podium().SwitchAvatar(true, [this] { exitButton->interactable = true; });
    // Can run while the slide is still going, because SwitchAvatar has already moved
    // avatarSelected to the new entry.
    ShowRequiredUI();
}

void AvatarsScreen::PrevAvatr() {
    // Locks exit before switching for the same reason as NextAvatar.
    exitButton->interactable = false;
    Podium().SwitchAvatar(false, [this] { exitButton->interactable = true; });
    ShowRequiredUI();
}

void AvatarsScreen::SelectAvatar() {
    Podium().SelectAvatar();
    ShowRequiredUI();
    // The displayed avatar is now the chosen one, so ShowOver has nothing to slide and the screen
    // just closes.
    OnExitClick();
}

// Leaving sends the podium back to the chosen avatar, so one that was merely browsed does not stay
// on display. Refusing the progress ad also ends here, without granting anything.
void AvatarsScreen::OnExitClick() {
    if (cameraMoving) cameraMoving->focusOnPodium = false;
    exitButton->interactable = false;
    Podium().ShowOver([this] { exitButton->interactable = true; });
    // Avatars looked at during this visit have left the new list by now, so the badge is counted
    // again.
    UpdateNewAvatarSign();
    LeaveToMain();
}

// Both events are raised from the completion given to Hide, OnExit before Closed.
void AvatarsScreen::LeaveToMain() {
    Hide([this] {
        OnExit.Raise();
        Closed.Raise();
    });
}

void AvatarsScreen::TryBuyAvatarForCurrency() {
    AvatarPodium& podium = Podium();
    const int price = podium.GetCostValueAvatar();
    // When the currency does not cover the price, nothing else happens. On success the amount
    // comes off before AddAvatar saves the profile together with the new avatar.
    if (!Persistent::PlayerData().TrySubtractCurrency(price)) return;
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kPurchase);
    podium.AddAvatar(podium.GetSelectedAvatarID(), "specific_currency");
    ShowRequiredUI();
    currency->UpdateValue();
}

void AvatarsScreen::TryWatchAdsReward() {
    // Disabled before the ad is requested, so a second press cannot start another one.
    rewardButton->SetInteractable(false);
    if (!AdMediation::Instance().RewardedReady()) return;
    // The player can browse on before the result arrives, so the avatar is noted now.
    rewardAvatarID = Podium().GetSelectedAvatarID();
    // The facade outlives the menu scene: a result that arrives after the screen is gone is dropped.
    AdMediation::Instance().ShowSkinUnlockAd(level.get(), [self = engine::Ref<AvatarsScreen>(this)](RewardedResult r) {
        if (self) self->AvatarAdWatchedReward(r);
    });
}

void AvatarsScreen::AvatarAdWatchedReward(RewardedResult result) {
    // An ad that was not rewarded leaves the count and the ownership as they were.
    if (result != RewardedResult::Rewarded) return;
    AvatarPodium& podium = Podium();
    // The avatar the ad was watched for, even if the display changed meanwhile.
    const int id = rewardAvatarID >= 0 ? rewardAvatarID : podium.GetSelectedAvatarID();
    rewardAvatarID = -1;
    PlayerData& pd = Persistent::PlayerData();
    // Counted before the comparison below, so the last ad needed unlocks the avatar right away:
    // with a value of 3, the third rewarded ad brings the count to 3 and grants it.
    pd.WatchedAdAvatar(id);
    const int index = podium.IndexOf(id);
    // An id missing from the collection has no entry to compare with, so its ad is counted but
    // grants nothing.
    if (index >= 0) {
        const AvatarAndCost& entry = podium.avatarCollection->avatarAndCosts[static_cast<size_t>(index)];
        if (pd.GetCountViewedAdsForAvatar(id) >= entry.value) podium.AddAvatar(id, "specific_ads");
    }
    ShowRequiredUI();
}

// ---- the progress-event reveal

void AvatarsScreen::ShowProgressAvatar(int currentProgress, int maxProgress, bool withAdd) {
    // Fixed at the start because the grant may come after the bar or an ad, when the display could
    // have changed.
    progressAvatarID = Podium().GetSelectedAvatarID();
    nextButton->gameObject().SetActive(false);
    prevButton->gameObject().SetActive(false);
    ActivateAllElements(false);
    progress->Active(true);
    // Calls the base version on purpose: this class's Show would bring back the arrows and replace
    // the bar with the normal state.
    AnimatedWindow::Show();
    exitButton->gameObject().SetActive(true);
    exitButton->interactable = true;

    std::function<void()> completion;
    // Below the maximum the bar just fills and completion stays empty; the grant or the ad offer
    // belongs to the last step.
    if (currentProgress == maxProgress) {
        if (AdMediation::Instance().RewardedReady() && withAdd) {
            // With the exit hidden, the player answers the offer by watching or refusing once the
            // bar is full. If no ad is ready, the other branch grants the avatar without one.
            exitButton->gameObject().SetActive(false);
            completion = [this] {
                progress->Active(false);
                progressWatchAdButton->Active(true);
                progressWatchAdButton->SetInteractable(true);
                refuseProgressWatchAdButton->Active(true);
                description->Active(true);
                description->SetText(Loc::Text("REWARDAVATAR"));
            };
        } else {
            // Owned from this moment, whatever is pressed while the bar fills (leaving the
            // screen stops the fill): the bar only shows it.
            GrantProgressOwnership();
            completion = [this] { GrantProgressAvatar(); };
        }
    }
    // Animates just the newest step: progress 3 of 5 fills from 2 to 3, and 5 of 5 from 4 to 5.
    progress->PlayFillProgress(static_cast<float>(currentProgress - 1), static_cast<float>(currentProgress),
                               static_cast<float>(maxProgress), std::move(completion));
}

// Safe to repeat, as AddAvatar ignores an owned avatar; the immediate grant and the end of the bar
// both come through here.
void AvatarsScreen::GrantProgressOwnership() {
    AvatarPodium& podium = Podium();
    podium.AddAvatar(progressAvatarID >= 0 ? progressAvatarID : podium.GetSelectedAvatarID(), "specific_ads");
}

void AvatarsScreen::GrantProgressAvatar() {
    GrantProgressOwnership();  // adds nothing when it is owned already
    // Ends the reveal: arrows and exit return, and ShowRequiredUI clears the bar and the ad
    // buttons and offers the avatar for selection.
    SetNavigationActive(true);
    exitButton->interactable = true;
    ShowRequiredUI();
}

void AvatarsScreen::TryWatchAdsProgress() {
    // If the ad offered earlier is no longer available, the avatar is granted anyway.
    if (!AdMediation::Instance().RewardedReady()) {
        GrantProgressAvatar();
        return;
    }
    // Shown but not pressable while the ad runs, so a second tap cannot ask for a second ad.
    progressWatchAdButton->SetInteractable(false);
    AdMediation::Instance().ShowSkinUnlockAd(level.get(), [self = engine::Ref<AvatarsScreen>(this)](RewardedResult r) {
        if (self) self->AvatarAdWatchedProgress(r);
    });
}

void AvatarsScreen::AvatarAdWatchedProgress(RewardedResult result) {
    // An unrewarded ad offers another try only while a further ad is ready. With none ready the
    // avatar is granted, so the player is not left in front of a button that cannot work.
    if (result != RewardedResult::Rewarded && AdMediation::Instance().RewardedReady()) {
        progressWatchAdButton->Active(true);
        progressWatchAdButton->SetInteractable(true);
        return;
    }
    // Enabled again before the reveal ends, undoing the lock set when the ad was requested.
    progressWatchAdButton->SetInteractable(true);
    GrantProgressAvatar();
}

}  // namespace Zelvo::MainUI
