#include "game/battle/DeathMatchRound.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"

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

void DeathMatchRound::ShowGameOver(const std::string& reason) {
    engine::Ref<GameRound> self(this);
    gameUI->ShowDeathMatchGameOver(deadpool->slimes, reason, [self] {
        if (self) self->ToMainMenu();
    });
}

void DeathMatchRound::OnTimeIsUp() {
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
    if (!winPending || OfferOpen()) return;
    winPending = false;
    if (player->IsDead()) return;
    EndGame(true, winReason);
}

void DeathMatchRound::AllowToDie() { EndGame(false, eatenReason); }
