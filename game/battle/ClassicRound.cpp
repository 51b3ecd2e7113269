/*
 * Runs the mode on top of GameRound. Prepare stores the UI, player and board that OnInitialize
 * relies on, so it has to come first. A death of the player starts a routine that stops the clock,
 * waits and shows an offer; the answer leads to the rewarded ad or to a lost round. Callbacks
 * handed to the UI and the ads hold a Ref to the round and test it, since they may arrive after it
 * is destroyed.
 */
#include "game/battle/ClassicRound.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/common/Loc.h"
#include "game/services/Metrics.h"

GLOOPOLIS_COMPONENT(ClassicRound, "ClassicRound");

void ClassicRound::Prepare(Zelvo::GameUI::GameUI& ui, Slime& p, ClassicLeaderboard& board) {
    gameUI = &ui;
    player = &p;
    leaderboard = &board;
    isPrepared = true;
}

SlimeSorting* ClassicRound::Board() const { return leaderboard; }

void ClassicRound::OnInitialize() {
    // The board sorts every frame from the round's start to its end.
    RoundStarted.Add(static_cast<SlimeSorting*>(leaderboard), &SlimeSorting::EnableSortingPerFrame);
    RoundEnded.Add(static_cast<SlimeSorting*>(leaderboard), &SlimeSorting::DisableSortingPerFrame);
    CreateTimer();
    player->Died.Add(this, &ClassicRound::OnPlayerDie);
    CreateLevel();
}

void ClassicRound::ShowPlayScreen() { gameUI->ShowClassicRoundGameScreen(*timeCounter, *this); }

void ClassicRound::ResetPlayScreenTimer() { gameUI->ClassicPlayScreen()->ResetTimer(*timeCounter); }

void ClassicRound::ShowGameOver(const std::string& reason) {
    engine::Ref<GameRound> self(this);
    gameUI->ShowClassicGameOver(leaderboard->slimes, reason, [self] {
        if (self) self->ToMainMenu();
    });
}

void ClassicRound::OnTimeIsUp() { EndGame(IsPlayerFirst(), Loc::Text("TIMEISUP")); }

void ClassicRound::OnPlayerDie(Slime&) {
    // Behind the game-over screen slimes still move and eat; that is no longer part of the round.
    if (IsEnded()) return;
    // ResurrectIfRewarded does not clear this, so a revived player still counts as having died.
    wasDead = true;
    gameUI->Untouch();
    StartRoutine(OfferResurrection());
}

engine::Routine ClassicRound::OfferResurrection() {
    // The clock stands still during the wait and the offer; a granted resurrection sets it running
    // again.
    timeCounter->played = false;
    co_await engine::WaitForSeconds(resurrectionDelay);
    // The round may have ended during the wait, and then no offer is shown.
    if (IsEnded()) co_return;
    engine::Ref<GameRound> self(this);
    gameUI->OfferResurrection(
        [self] {
            // For a destroyed round the pointer is null, stays null through the cast, and the call
            // is skipped.
            if (auto* r = static_cast<ClassicRound*>(self.get())) r->ShowResurrectRewardedAds();
        },
        [self] {
            if (auto* r = static_cast<ClassicRound*>(self.get())) r->AllowToDie();
        },
        RewardButtonEnabled(), true);
}

void ClassicRound::ShowResurrectRewardedAds() {
    engine::Ref<GameRound> self(this);
    Zelvo::AdMediation::Instance().ShowResurrectRewardedAd(level.get(), [self](RewardedResult result) {
        if (auto* r = static_cast<ClassicRound*>(self.get())) r->ResurrectIfRewarded(result);
    });
}

void ClassicRound::ResurrectIfRewarded(RewardedResult result) {
    if (result != RewardedResult::Rewarded) {
        EndGame(false, Loc::Text("EATEN"));
    } else {
        player->Resurrect();
        // The level is read after Resurrect: if it is 3 at that point, the player goes on at 4.
        player->SetLevel(player->Level + 1);
        continueNum += 1;
        timeCounter->played = true;
    }
    // Runs for both outcomes, so the player is enabled and time runs at normal speed even after a
    // lost round.
    player->Enable();
    engine::Time::SetTimeScale(1);
}

void ClassicRound::AllowToDie() { EndGame(false, Loc::Text("EATEN")); }
