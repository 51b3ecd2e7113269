#pragma once
// The avatars screen: browse the collection on the podium, see what the avatar on display
// requires and get it (select an owned one, buy one with currency, watch rewarded ads for it),
// and the reveal of the avatar progress event. An animated window ("Show"/"Hide" clips).
//
// Layout: data/ui/menu/Avatars.json (a root canvas; the screen is its "Window" child, the
// new-avatar badge a sibling of the window so it stays visible on the main screen, and the
// ladder of the progress event sits on the root). The podium is its own object
// (data/ui/menu/AvatarsPodium.json or the menu scene's AvatarPodium).
//
// The menu uses it as:
//   podium.Init(); screen.Init(&podium, &camera);
//   screen.Open() / screen.Close(), and `Closed` (also `OnExit`) once the screen is hidden.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "game/menu/halvane/AnimatedWindow.h"
#include "game/profile/SlimeCollection.h"
#include "game/services/AdMediation.h"

class MainCameraMoving;
class MetricsLevel;
namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
namespace Zelvo::MainMenu {
class AvatarPodium;
class AvatarProgressEvent;
}  // namespace Zelvo::MainMenu

namespace Zelvo::MainUI {

class SelectButton;
class CurrencyBuyButton;
class RewardButton;
class WatchAdButton;
class RefuseButton;
class DerivedNecessary;
class Description;
class Currency;
class Progress;

class AvatarsScreen final : public Halvane::UI::AnimatedWindow {
public:
    // ---- scene data
    engine::Button* nextButton = nullptr;
    engine::Button* prevButton = nullptr;
    engine::Button* exitButton = nullptr;
    SelectButton* selectButton = nullptr;
    CurrencyBuyButton* currencyBuyButton = nullptr;
    RewardButton* rewardButton = nullptr;
    WatchAdButton* progressWatchAdButton = nullptr;
    RefuseButton* refuseProgressWatchAdButton = nullptr;
    DerivedNecessary* derivedNecessary = nullptr;
    Description* description = nullptr;
    Currency* currency = nullptr;
    Progress* progress = nullptr;
    engine::GameObject* newAvatarSign = nullptr;
    engine::Text* newAvatarCount = nullptr;
    engine::GameObject* newSlimeText = nullptr;
    engine::GameObject* selectedMark = nullptr;  // optional: "Selected" on the avatar in use

    // ---- given at Init
    Zelvo::MainMenu::AvatarPodium* avatarPodium = nullptr;
    MainCameraMoving* cameraMoving = nullptr;  // may be null: then nothing turns the camera

    // Raised once the screen has been left and is hidden.
    engine::Event<> OnExit;
    engine::Event<> Closed;  // raised right after OnExit

    // Wires the buttons and shows the state of the podium's avatar on display. The podium must
    // have been initialised. Throws std::logic_error for a missing podium or layout reference.
    void Init(Zelvo::MainMenu::AvatarPodium* avatarPodium, MainCameraMoving* cameraMoving);

    // Turns the camera to the podium and shows the screen.
    void Open();
    // Leaves the screen as its exit button does.
    void Close();

    using Halvane::UI::AnimatedWindow::Show;
    void Show() override;
    void ShowRequiredUI();
    void FormRequest(CostType costType, int cost, int ID);
    void ActivateAllElements(bool active);
    void UpdateNewAvatarSign();

    // ---- handlers
    void NextAvatar();
    void PrevAvatr();
    void SelectAvatar();
    void OnExitClick();
    void TryBuyAvatarForCurrency();
    void TryWatchAdsReward();
    void AvatarAdWatchedReward(RewardedResult result);

    // ---- the progress-event reveal
    void ShowProgressAvatar(int currentProgress, int maxProgress, bool withAdd);
    void TryWatchAdsProgress();
    void AvatarAdWatchedProgress(RewardedResult result);

    // Moves the new-avatar badge onto another element (the main screen's skins button), at its
    // top right corner.
    void AttachNewAvatarSign(engine::RectTransform& target);

    // The layout's screen: builds data/ui/menu/Avatars under `parent` and returns its screen.
    static AvatarsScreen& Create(engine::Transform* parent = nullptr);
    // The ladder authored with the layout (on the layout's root), or null.
    Zelvo::MainMenu::AvatarProgressEvent* ProgressEvent() const;

    AvatarsScreen();
    ~AvatarsScreen() override;
    void Awake() override;
    static void Describe(engine::FieldSet<AvatarsScreen>& f);

private:
    Zelvo::MainMenu::AvatarPodium& Podium() const;
    void SetNavigationActive(bool active);
    void GrantProgressAvatar();       // owned, and the screen back to browsing
    void GrantProgressOwnership();    // owned (saved); the screen as it is
    void LeaveToMain();

    std::unique_ptr<MetricsLevel> level;  // "MainMenu", passed with every ad
    bool initialized = false;
    int rewardAvatarID = -1;   // the avatar a reward ad was asked for
    int progressAvatarID = -1; // the avatar of the reveal
};

}  // namespace Zelvo::MainUI

// The name the menu code uses.
namespace Zelvo::Menu {
using AvatarsScreen = Zelvo::MainUI::AvatarsScreen;
}
