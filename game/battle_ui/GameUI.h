#pragma once
// The battle interface's single entry point. The battle entry initialises it once the slimes
// exist; the rounds call it to show the countdown, their mode's play screen, the three in-round
// choices (half-time boost, resurrection, extra time) and their game-over screen.
//
// Everything it drives is authored in the battle UI layout (data/ui/battle/BattleUI.json) and
// referenced by object path. The rounds keep their TimeCounter and IRoundTiming alive for the
// whole battle, so the screens hold plain pointers to them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

class TimeCounter;
class IRoundTiming;
class FoodCourt;
class SlimeProgress;

namespace Zelvo::Avatar {
class Slime;
}
namespace Halvane::UI {
class SelectionWindow;
}

namespace Zelvo::GameUI {

class PrepareScreen;
class ClassicPlayScreen;
class EatAllPlayScreen;
class DeathMatchPlayScreen;
class ClassicGameOverScreen;
class EatAllGameOverScreen;
class DeathmatchGameOverScreen;
class EnemyMarkerViewer;

using Action = std::function<void()>;

class GameUI : public engine::Component {
public:
    // ---- scene data (object paths in the layout)
    // The player's level table; when the layout names none, the player's own table is used.
    std::shared_ptr<const ::SlimeProgress> slimeProgress;
    Zelvo::GameUI::PrepareScreen* prepareScreen = nullptr;
    Zelvo::GameUI::ClassicPlayScreen* classicPlayScreen = nullptr;
    Zelvo::GameUI::EatAllPlayScreen* eatAllPlayScreen = nullptr;
    Zelvo::GameUI::DeathMatchPlayScreen* deathMatchPlayScreen = nullptr;
    Zelvo::GameUI::ClassicGameOverScreen* classicGameOverScreen = nullptr;
    Zelvo::GameUI::EatAllGameOverScreen* eatAllGameOverScreen = nullptr;
    Zelvo::GameUI::DeathmatchGameOverScreen* deathmatchGameOverScreen = nullptr;
    Halvane::UI::SelectionWindow* halfTimeWnd = nullptr;
    Halvane::UI::SelectionWindow* deathWnd = nullptr;
    Halvane::UI::SelectionWindow* extraTimeWnd = nullptr;
    Zelvo::GameUI::EnemyMarkerViewer* enemyMarkerViewer = nullptr;

    // ---- state
    Zelvo::Avatar::Slime* player = nullptr;

    // Read-only views of the authored screens.
    Zelvo::GameUI::ClassicPlayScreen* ClassicPlayScreen() const { return classicPlayScreen; }
    Zelvo::GameUI::EatAllPlayScreen* EatAllPlayScreen() const { return eatAllPlayScreen; }
    Zelvo::GameUI::DeathMatchPlayScreen* DeathMatchPlayScreen() const { return deathMatchPlayScreen; }
    Zelvo::GameUI::EnemyMarkerViewer* EnemyMarkerViewer() const { return enemyMarkerViewer; }

    // Stores the player; deactivates the prepare screen, the Classic play screen and the Classic
    // game-over screen; wires the buttons of the three choice windows. The layout's references
    // are required by their declarations: the loader refuses a layout that leaves one out.
    void Initialize(Zelvo::Avatar::Slime* player);

    // The countdown screen showing `seconds`.
    void ShowPrepareScreen(int seconds);
    // Counts `seconds` down on the prepare screen (showing it first when it is not active), then
    // shows the ready caption, calls `onComplete` and hides the screen. Runs on scaled time.
    void StartCounting(int seconds, Action onComplete);

    void ShowClassicRoundGameScreen(TimeCounter& timeCounter, IRoundTiming& roundTiming);
    void ShowEatAllRoundGameScreen(TimeCounter& timeCounter, FoodCourt& foodCourt, IRoundTiming& roundTiming);
    void ShowDeathMatchGameScreen(TimeCounter& timeCounter, IRoundTiming& roundTiming);

    // Hide the mode's play screen and show its game-over screen. `slimes`: final standings,
    // best first (the leaderboard list). `LoadMainMenu`: the continue action, run once.
    void ShowClassicGameOver(const std::vector<Zelvo::Avatar::Slime*>& slimes, const std::string& reason,
                             Action LoadMainMenu);
    void ShowEatAllGameOver(const std::string& reason, FoodCourt& foodCourt, Action LoadMainMenu);
    void ShowDeathMatchGameOver(const std::vector<Zelvo::Avatar::Slime*>& slimes, const std::string& reason,
                                Action LoadMainMenu);

    // Hides the joystick of all three play screens.
    void Untouch();

    // The choice windows. Pressing a button calls its action once and closes the window; a
    // button passed as inactive is dimmed to 30 % and does not react.
    void ShowTimeOutChoice(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive);
    void OfferResurrection(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive);
    void ShowContinueChoice(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive,
                            IRoundTiming& roundTiming);

    static void Describe(engine::FieldSet<GameUI>& f);

    // Through the countdown of a mode with bots, the markers and the player's mark are laid out
    // here (the play screen does it from "Go!").
    void Update() override;

private:
    // Shows the marker layer over the battle for the countdown when there are bots to mark.
    void ShowCountdownMarkers();
    bool countdownMarkers = false;
    // An offer takes over the moment a time-out warning announced: the warning goes at once
    // instead of fading out under the offer's panel.
    void DismissWarnings();
    std::shared_ptr<const ::SlimeProgress> Progress() const;
};

}  // namespace Zelvo::GameUI

// The rest of the battle interface, so that including GameUI.h gives the rounds the play
// screens' operations (ResetTimer, UpdateLeaderboard, SetProgress...) and the marker viewer.
#include "game/battle_ui/EatProgress.h"
#include "game/battle_ui/EatenPointViewer.h"
#include "game/battle_ui/EnemyMarkerViewer.h"
#include "game/battle_ui/GameOverScreens.h"
#include "game/battle_ui/PlayScreens.h"
#include "game/battle_ui/JoystickView.h"
#include "game/battle_ui/PrepareScreen.h"
#include "game/battle_ui/TimeRunningOutView.h"
#include "game/menu/halvane/SelectionWindow.h"
