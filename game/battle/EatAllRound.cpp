/*
 * Runs the solo round, in which events of the food registry drive both the progress display and
 * the win. OnTimeIsUp and OnEatAll are its two endings: each does nothing once the round has
 * ended, and each settles the player's place and freezes the board before calling EndGame.
 */
#include "game/battle/EatAllRound.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/city/FoodCourt.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(EatAllRound, "EatAllRound");

void EatAllRound::Prepare(Zelvo::GameUI::GameUI& ui, Slime& p, FoodCourt& court, EatCounter& counter) {
    gameUI = &ui;
    player = &p;
    foodCourt = &court;
    eatCounter = &counter;
    isPrepared = true;
}

SlimeSorting* EatAllRound::Board() const { return eatCounter; }

void EatAllRound::OnInitialize() {
    CreateTimer();
    Zelvo::GameUI::EatAllPlayScreen* screen = gameUI->EatAllPlayScreen();
    screen->SetProgressStep(eatCounter->percentPerPlace);
    foodCourt->ProgressCeilChanged.Add(screen, &Zelvo::GameUI::EatAllPlayScreen::SetProgress);
    foodCourt->EatingAll.Add(this, &EatAllRound::OnEatAll);
    screen->SetProgress(0);
    CreateLevel();
}

void EatAllRound::ShowPlayScreen() { gameUI->ShowEatAllRoundGameScreen(*timeCounter, *foodCourt, *this); }

void EatAllRound::ResetPlayScreenTimer() { gameUI->EatAllPlayScreen()->ResetTimer(*timeCounter); }

void EatAllRound::ShowGameOver(const std::string& reason) {
    engine::Ref<GameRound> self(this);
    gameUI->ShowEatAllGameOver(reason, *foodCourt, [self] {
        if (self) self->ToMainMenu();
    });
}

void EatAllRound::OnRoundStart() {
    GameRound::OnRoundStart();
    eatCounter->Sort();
}

void EatAllRound::OnTimeIsUp() {
    if (IsEnded()) return;
    // Brings the place up to date with what was eaten by now, before EndGame closes the round.
    eatCounter->Sort();
    Freeze();
    EndGame(false, Loc::Text("TIMEISUP"));
}

void EatAllRound::OnEatAll() {
    if (IsEnded()) return;
    // The tiers read the player's own points; the city is eaten whole, whatever they say.
    player->SetPlace(0);
    Freeze();
    EndGame(true, Loc::Text("EATALL_WIN"));
}

// Undoes the FoodEaten subscription that the battle entry makes for this counter; the object and
// method must match that one.
void EatAllRound::Freeze() {
    // Food that falls off the city after the end still counts for the city, not for the board.
    foodCourt->FoodEaten.Remove(eatCounter, &EatCounter::Sort);
}

int EatAllRound::LevelProgress() const { return Won() ? 1 : 0; }

// Places count from 0, so the first two tiers succeed. A round lost on time can therefore still
// succeed with place 1, although LevelProgress gives 0 for it.
bool EatAllRound::Succeeded() const { return player->Place < 2; }
