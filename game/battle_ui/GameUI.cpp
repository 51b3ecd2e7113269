/*
 * Moves the battle interface through its stages: countdown, play, choice windows and game over.
 * Initialize has to come first, because it stores the player that later calls hand on, and opening
 * a play screen without one throws. Enemy markers are driven from here only during the countdown,
 * by a flag that Update reads; after that the play screens that use them take over. The choice
 * windows share one helper that fills a window and opens it, after the running-out-of-time
 * warnings have been dismissed.
 */
#include "game/battle_ui/GameUI.h"

#include <initializer_list>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/battle/IRoundTiming.h"
#include "game/battle_ui/PlayScreens.h"
#include "game/battle_ui/TimeRunningOutView.h"
#include "game/common/Loc.h"
#include "game/profile/SlimeProgress.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::GameUI, "GameUI");

namespace Zelvo::GameUI {

void GameUI::Describe(engine::FieldSet<GameUI>& f) {
    // The one optional field here: when it is empty, Progress() falls back to the player's own.
    f.Field("slimeProgress", &GameUI::slimeProgress);
    f.Field("prepareScreen", &GameUI::prepareScreen).Required();
    f.Field("classicPlayScreen", &GameUI::classicPlayScreen).Required();
    f.Field("eatAllPlayScreen", &GameUI::eatAllPlayScreen).Required();
    f.Field("deathMatchPlayScreen", &GameUI::deathMatchPlayScreen).Required();
    f.Field("classicGameOverScreen", &GameUI::classicGameOverScreen).Required();
    f.Field("eatAllGameOverScreen", &GameUI::eatAllGameOverScreen).Required();
    f.Field("deathmatchGameOverScreen", &GameUI::deathmatchGameOverScreen).Required();
    f.Field("halfTimeWnd", &GameUI::halfTimeWnd).Required();
    f.Field("deathWnd", &GameUI::deathWnd).Required();
    f.Field("extraTimeWnd", &GameUI::extraTimeWnd).Required();
    f.Field("enemyMarkerViewer", &GameUI::enemyMarkerViewer).Required();
}

// A progress set on this component wins over the player's. The result is null when there is
// neither a set progress nor a player, so a caller has to allow for that.
std::shared_ptr<const ::SlimeProgress> GameUI::Progress() const {
    if (slimeProgress) return slimeProgress;
    return player ? player->SlimeProgress : nullptr;
}

namespace {
// Turns the stored pointer into the reference the play screens take, so a forgotten Initialize
// fails here with a clear message and not as a null dereference further on.
Zelvo::Avatar::Slime& NeedPlayer(Zelvo::Avatar::Slime* player) {
    if (!player) throw std::logic_error("GameUI: Initialize(player) has not been called");
    return *player;
}
}  // namespace

void GameUI::Initialize(Zelvo::Avatar::Slime* newPlayer) {
    player = newPlayer;
    // With a null player the viewer keeps whichever player it had, and ShowCountdownMarkers then
    // returns without doing anything.
    if (player) enemyMarkerViewer->SetPlayer(*player);
    prepareScreen->gameObject().SetActive(false);
    classicPlayScreen->gameObject().SetActive(false);
    classicGameOverScreen->gameObject().SetActive(false);
    halfTimeWnd->Init();
    deathWnd->Init();
    extraTimeWnd->Init();
}

// The bots' markers should already be in the viewer at this call: emptiness is tested once, so
// bots added later in the countdown do not switch the markers on by themselves.
void GameUI::ShowPrepareScreen(int seconds) {
    prepareScreen->Show(seconds);
    ShowCountdownMarkers();
}

void GameUI::ShowCountdownMarkers() {
    // Only the modes with bots mark who is where (Eat All shows no markers after "Go!" either).
    if (!player || enemyMarkerViewer->markers.empty()) return;
    countdownMarkers = true;
    // Under every screen of the interface, as the play screens keep it.
    enemyMarkerViewer->transform().SetAsFirstSibling();
    enemyMarkerViewer->gameObject().SetActive(true);
    // Places the markers at once, so they do not show at old positions until the next Update.
    enemyMarkerViewer->LogicUpdate();
}

// Runs the layout only while the countdown flag is set. Each play screen call clears the flag
// before activating its screen; otherwise the markers would be laid out twice a frame in the modes
// whose screens also do it.
void GameUI::Update() {
    if (countdownMarkers) enemyMarkerViewer->LogicUpdate();
}

void GameUI::StartCounting(int seconds, Action onComplete) {
    prepareScreen->StartCounting(seconds, std::move(onComplete));
}

void GameUI::ShowClassicRoundGameScreen(TimeCounter& timeCounter, IRoundTiming& roundTiming) {
    countdownMarkers = false;  // the play screen lays the markers out from "Go!"
    classicPlayScreen->Active(timeCounter, NeedPlayer(player), Progress(), enemyMarkerViewer, roundTiming);
}

void GameUI::ShowEatAllRoundGameScreen(TimeCounter& timeCounter, FoodCourt& foodCourt, IRoundTiming& roundTiming) {
    countdownMarkers = false;  // the play screen lays the markers out from "Go!"
    // Unlike the other two modes, this one is handed the food court in place of the progress and
    // the marker viewer.
    eatAllPlayScreen->Active(timeCounter, NeedPlayer(player), foodCourt, roundTiming);
}

void GameUI::ShowDeathMatchGameScreen(TimeCounter& timeCounter, IRoundTiming& roundTiming) {
    countdownMarkers = false;  // the play screen lays the markers out from "Go!"
    deathMatchPlayScreen->Active(timeCounter, NeedPlayer(player), Progress(), enemyMarkerViewer, roundTiming);
}

void GameUI::ShowClassicGameOver(const std::vector<Zelvo::Avatar::Slime*>& slimes, const std::string& reason,
                                 Action LoadMainMenu) {
    // Only this mode's play screen is closed; the other game-over calls do the same for theirs.
    classicPlayScreen->gameObject().SetActive(false);
    classicGameOverScreen->Show(slimes, reason, std::move(LoadMainMenu));
}

void GameUI::ShowEatAllGameOver(const std::string& reason, FoodCourt& foodCourt, Action LoadMainMenu) {
    eatAllPlayScreen->gameObject().SetActive(false);
    // The player goes on without the NeedPlayer check, since the result screen copes with null: it
    // leaves the nickname alone and counts up to 0.
    eatAllGameOverScreen->Show(player, reason, foodCourt, std::move(LoadMainMenu));
}

void GameUI::ShowDeathMatchGameOver(const std::vector<Zelvo::Avatar::Slime*>& slimes, const std::string& reason,
                                    Action LoadMainMenu) {
    deathMatchPlayScreen->gameObject().SetActive(false);
    deathmatchGameOverScreen->Show(slimes, player, reason, std::move(LoadMainMenu));
}

// Takes no account of which mode is running and simply tells all three screens, so it can be
// called in any of them.
void GameUI::Untouch() {
    classicPlayScreen->HideJoystick();
    eatAllPlayScreen->HideJoystick();
    deathMatchPlayScreen->HideJoystick();
}

namespace {
// Content and topic arrive as text keys and are translated here, but okText comes ready-made
// because the extra-time label has a number formatted into it. The texts, actions and button
// states are all set before Open, so the window does not appear half filled.
void Offer(Halvane::UI::SelectionWindow& window, Action ok, Action refuse, bool okActive, bool refuseActive,
           const char* content, const char* topic, const std::string& okText) {
    window.Prepare(std::move(ok), std::move(refuse), Loc::Text(content), Loc::Text(topic), okText, Loc::Text("REFUSE"));
    window.OkButtonActive(okActive);
    window.RefuseButtonActive(refuseActive);
    window.Open();
}
}  // namespace

void GameUI::DismissWarnings() {
    // The explicit element type lets the three screen pointers share one list as PlayScreen*. A
    // screen without a warning view is skipped.
    for (PlayScreen* screen : std::initializer_list<PlayScreen*>{classicPlayScreen, eatAllPlayScreen, deathMatchPlayScreen})
        if (screen && screen->timeRunningOutView) screen->timeRunningOutView->Dismiss();
}

void GameUI::ShowTimeOutChoice(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive) {
    // Comes before the window opens, so a warning does not linger while the player is choosing;
    // the other two choices keep the same order.
    DismissWarnings();
    Offer(*halfTimeWnd, std::move(OkClicked), std::move(RefuseClicked), okActive, refuseActive, "ADS_REWARD",
          "HALF_TIME", Loc::Text("GET_BIG"));
}

void GameUI::OfferResurrection(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive) {
    DismissWarnings();
    Offer(*deathWnd, std::move(OkClicked), std::move(RefuseClicked), okActive, refuseActive, "DEATH_MSG", "GAME_OVER",
          Loc::Text("COME_BACK"));
}

void GameUI::ShowContinueChoice(Action OkClicked, Action RefuseClicked, bool okActive, bool refuseActive,
                                IRoundTiming& roundTiming) {
    DismissWarnings();
    // The sign is joined to the number here, and both go into the ADD_TIME text as a single
    // argument.
    const std::string extra = "+" + std::to_string(roundTiming.AdditionalTime());
    Offer(*extraTimeWnd, std::move(OkClicked), std::move(RefuseClicked), okActive, refuseActive, "NEED_TIME_MSG",
          "EXTRA_TIME", Loc::FormattedText("ADD_TIME", {extra}));
}

}  // namespace Zelvo::GameUI
