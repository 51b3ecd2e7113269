#pragma once
// The menu's home window: the balance, the player's name, the skill panel, the buttons to the
// avatars screen and the options, the rewarded currency gift, the mode switch and the two ways
// to start a battle (plain, or one size level up after a rewarded ad). Starting closes the
// curtain, records the battle city that comes next in the profile, saves and loads it.
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "game/menu/halvane/AnimatedWindow.h"
#include "game/services/AdMediation.h"

class LoadScreen;
class MainCameraMoving;
class MetricsLevel;

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Zelvo::UI {
class RateUsWindow;
}

namespace Zelvo::MainUI {

class PlayButtons;
class Currency;
class SkillButton;
class UserChangeName;

class MainScreen : public Halvane::UI::AnimatedWindow {
public:
    // ---- scene data
    Zelvo::UI::RateUsWindow* rateUs = nullptr;
    SkillButton* skillButton = nullptr;
    PlayButtons* playButtons = nullptr;
    engine::Button* skinsButton = nullptr;
    engine::Button* optionsButton = nullptr;
    engine::Button* addCurrency = nullptr;
    Currency* currency = nullptr;
    UserChangeName* userChangeName = nullptr;
    engine::Text* noticeSkin = nullptr;

    // ---- given at Init
    LoadScreen* loadScreen = nullptr;
    MainCameraMoving* cameraMoving = nullptr;
    std::unique_ptr<MetricsLevel> level;

    engine::Event<> SkinsClicked;
    engine::Event<> OptionsClicked;
    engine::Event<> ConectionLosted;

    MainScreen();
    ~MainScreen() override;

    void Init(LoadScreen* loadScreen, MainCameraMoving* cameraMoving);
    // Plays the show clip, then brings the balance display up to date.
    void Show() override;
    using Halvane::UI::AnimatedWindow::Show;

    void OnPlayClick();
    void OnGetBiggerClick();
    void OnSkinsClick();
    void OnOptionsClick();
    void OnGetCurrencyClick();
    void OnGetBiggerRewardResult(RewardedResult result);
    void OnGetCurrencyRewardResult(RewardedResult result);
    void LoadLevel();

    // The build index loaded (or about to be) by the last start; 0 before any.
    int LoadingLevel() const { return loadingLevel; }

    static void Describe(engine::FieldSet<MainScreen>& f);

private:
    void FollowGiftReadiness();
    void StopFollowingGift();
    AdMediation::OnWatchedFn Callback(void (MainScreen::*handler)(RewardedResult));
    engine::EventToken giftReadiness{};
    bool followingGift = false;
    bool initialized = false;
    int loadingLevel = 0;
};

}  // namespace Zelvo::MainUI
