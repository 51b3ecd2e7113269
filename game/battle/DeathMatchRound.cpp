/*
 * Runs the survival round by turning events of the board, the player and the timer into a single
 * result with a fixed reason. Prepare must come before OnInitialize, which subscribes to the board
 * and player it stored. A death ends the round at once, while a win is only marked in winPending
 * and is ended by LateUpdate or by the timer, whichever comes first.
 */
#include "game/battle/DeathMatchRound.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(DeathMatchRound, "DeathMatchRound");

void DeathMatchRound::Prepare(Zelvo::GameUI::GameUI& ui, Slime& p, Deadpool& board) {
    gameUI = &ui;
    player = &p;
    deadpool = &board;
    isPrepared = true;
}

SlimeSorting* DeathMatchRound::Board() const { return deadpool; }

void DeathMatchRound::OnInitialize() {
    RoundStarted.Add(static_cast<SlimeSorting*>(deadpool), &SlimeSorting::EnableSortingPerFrame);
    RoundEnded.Add(static_cast<SlimeSorting*>(deadpool), &SlimeSorting::DisableSortingPerFrame);
    deadpool->PlayerWon.Add(this, &DeathMatchRound::OnPlayerWin);
    CreateTimer();
    player->Died.Add(this, &DeathMatchRound::OnPlayerDie);
    CreateLevel();
}

void DeathMatchRound::ShowPlayScreen() { gameUI->ShowDeathMatchGameScreen(*timeCounter, *this); }

void DeathMatchRound::ResetPlayScreenTimer() { gameUI->DeathMatchPlayScreen()->ResetTimer(*timeCounter); }

std::string DeathMatchRound::ReasonText(const std::string& reason) {
    // The reasons stay fixed texts (the round's result, the run summaries); the screen shows
    // them in the player's language.
    if (reason == eatenReason) return Loc::Text("DM_EATEN");
    if (reason == winReason) return Loc::Text("DM_WIN");
    if (reason == timeReason) return Loc::Text("DM_TIME_OVER");
    return reason;
}

void DeathMatchRound::ShowGameOver(const std::string& reason) {
    // The callback holds a Ref instead of a bare pointer, so it does nothing if the round is
    // already destroyed.
    engine::Ref<GameRound> self(this);
    gameUI->ShowDeathMatchGameOver(deadpool->slimes, ReasonText(reason), [self] {
        if (self) self->ToMainMenu();
    });
}

void DeathMatchRound::OnTimeIsUp() {
    // If the last bot dies just as the time runs out, the win counts rather than the ranking. The
    // flag is cleared first so LateUpdate does not end the round again.
    if (Decided()) {
        winPending = false;
        EndGame(true, winReason);
        return;
    }
    EndGame(IsPlayerFirst(), timeReason);
}

bool DeathMatchRound::Decided() const { return winPending && !player->IsDead(); }

void DeathMatchRound::OnPlayerDie(Slime&) {
    if (IsEnded()) return;
    wasDead = true;
    gameUI->Untouch();
    EndGame(false, eatenReason);
}

void DeathMatchRound::OnPlayerWin() {
    if (player->IsDead() || IsEnded()) return;
    winPending = true;
}

void DeathMatchRound::LateUpdate() {
    // While an offer is open the flag stays set, so the test repeats every frame until the offer
    // closes. A player who has died by then loses the pending win.
    if (!winPending || OfferOpen()) return;
    winPending = false;
    if (player->IsDead()) return;
    EndGame(true, winReason);
}

void DeathMatchRound::AllowToDie() { EndGame(false, eatenReason); }
