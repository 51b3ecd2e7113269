/*
 * Drives one battle round as a chain of callbacks. Initialize opens the curtain, the UI counts
 * down and RoundStart sets the slimes going; from then on Update feeds the timer, whose events
 * open the offers. Each offer button or ad result leads back to Resume or on to the end of the
 * round. The phase field ties these steps together: it tells a late callback that the round is
 * over and tells EndGame that a pause must be lifted. Callbacks handed to the UI and the ads hold
 * an engine::Ref, since they may fire after the round is destroyed.
 */
#include "game/battle/GameRound.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/device/Application.h"
#include "engine/math/Mathf.h"
#include "game/avatar/CurrencyCoefficient.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"
#include "game/battle/BattleResult.h"
#include "game/battle/LoadScreen.h"
#include "game/battle/MainMenuScene.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/profile/Persistent.h"
#include "game/services/Metrics.h"
#include "game/sound/SoundBoard.h"

using Zelvo::AdMediation;
using Zelvo::Avatar::Slime;

GameRound::GameRound() = default;
GameRound::~GameRound() = default;

void GameRound::Initialize() {
    if (!isPrepared) engine::Debug::LogError("Need call Prepare first");
    // Proceeding with what is set; a round without its UI, player or board cannot run at all.
    if (!gameUI || !player || !Board())
        throw std::logic_error("Round '" + gameObject().name + "': the battle UI, the player and the board must be set");
    Persistent::PlayerData().eatEnemyAtOnce = 0;
    OnInitialize();
    CountdownStart();
}

void GameRound::CreateTimer() {
    timeCounter = std::make_unique<TimeCounter>(static_cast<float>(RoundTime()));
    // Update feeds the counter from the moment it exists, countdown included, so it is held until
    // OnRoundStart sets played.
    timeCounter->played = false;
    timeCounter->TimeIsUp.Add(this, &GameRound::OnDefaultTimeIsUp);
    timeCounter->TimeUpdated.Add(this, &GameRound::CheckHalftimeAds);
}

void GameRound::CreateLevel() {
    const LevelName name(engine::SceneManager::GetActiveScene().name);
    level = std::make_unique<MetricsLevel>(name.Name(), Persistent::PlayerData());
}

void GameRound::CountdownStart() {
    gameUI->ShowPrepareScreen(prepareSeconds);
    LoadScreen* curtain = engine::FindObjectOfType<LoadScreen>(true);
    // With no curtain in the scene there is no fade to wait for, so counting starts at once.
    // Otherwise the subscription comes before the fade starts; the curtain drops it after raising
    // the event, so it is not removed here.
    if (!curtain) {
        StartCounting();
        return;
    }
    curtain->UnhideCompleted.Add(this, &GameRound::StartCounting);
    curtain->StartUnhide(1.5f);
}

void GameRound::StartCounting() {
    engine::Ref<GameRound> self(this);
    gameUI->StartCounting(prepareSeconds, [self] {
        if (GameRound* round = self.get()) round->RoundStart();
    });
}

void GameRound::RoundStart() {
    // The event is raised last, so its subscribers find the timer running, the play screen shown
    // and the slimes enabled.
    OnRoundStart();
    RoundStarted.Raise();
}

void GameRound::OnRoundStart() {
    if (phase == Phase::Countdown) phase = Phase::Playing;
    timeCounter->played = true;
    ShowPlayScreen();
    PlayerData& profile = Persistent::PlayerData();
    if (profile.startBigger) {
        // The flag is cleared and saved before the feeding, so the bonus is spent on one round
        // even if the battle is left early.
        profile.startBigger = false;
        Persistent::Save();
        player->FeedToNextLevel();
    }
    level->Start();
    Zelvo::Metrics::LevelStart(*level);
    // Iterates over a copy, so a change to the board's own list while slimes are being enabled
    // cannot invalidate the loop.
    const std::vector<Slime*> board = Board()->slimes;
    for (Slime* s : board) s->Enable();
}

void GameRound::Pause() {
    player->Disable();
    engine::Time::SetTimeScale(0);
}

void GameRound::Resume() {
    // Only Offer goes back to Playing. After a refused time offer the phase is already Over and
    // must stay so, while the player and the time scale are still restored.
    if (phase == Phase::Offer) phase = Phase::Playing;
    player->Enable();
    engine::Time::SetTimeScale(1);
}

bool GameRound::IsPlayerFirst() const { return player->Place == 0; }

bool GameRound::RewardButtonEnabled() const {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable &&
           AdMediation::Instance().RewardedReady();
}

Zelvo::AdMediation::OnWatchedFn GameRound::Callback(void (GameRound::*handler)(RewardedResult)) {
    engine::Ref<GameRound> self(this);
    return [self, handler](RewardedResult result) {
        if (GameRound* round = self.get()) (round->*handler)(result);
    };
}

void GameRound::Update() {
    // There is no counter until the mode's OnInitialize has called CreateTimer.
    if (!timeCounter) return;
    timeCounter->Update(engine::Time::deltaTime() * timeSpeed);
    if (Zelvo::Game::CheatsEnabled) DebugKeys();
}

void GameRound::DebugKeys() {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::Alpha3)) timeCounter->ExtendTime(60);
    if (Input::GetKeyDown(KeyCode::Backspace)) {
        // Ends the round by time without any offer: the half-time check is unhooked and the
        // counter paused before OnTimeIsUp, so neither can interfere with the ending.
        timeCounter->TimeUpdated.Remove(this, &GameRound::CheckHalftimeAds);
        timeCounter->Pause();
        OnTimeIsUp();
    }
    if (Input::GetKeyDown(KeyCode::Alpha0)) timeSpeed += 1;
    if (Input::GetKeyDown(KeyCode::Alpha9)) timeSpeed -= 1;
}

// ---- half-time offer

void GameRound::CheckHalftimeAds(float elapsed) {
    // The elapsed time advances in frame steps and can jump over the exact second, hence a
    // threshold: with AdsTime 45, 44.99 returns and 45.01 passes. Unsubscribing comes before the
    // next check, so an offer skipped there is not tried again.
    if (elapsed < static_cast<float>(AdsTime())) return;
    timeCounter->TimeUpdated.Remove(this, &GameRound::CheckHalftimeAds);
    if (phase == Phase::Over || Decided()) return;
    phase = Phase::Offer;
    gameUI->Untouch();
    engine::Ref<GameRound> self(this);
    gameUI->ShowTimeOutChoice(
        [self] {
            if (self) self->ShowLvlUpRewardedAd();
        },
        [self] {
            if (self) self->SkipLvlUpOffer();
        },
        RewardButtonEnabled(), true);
    Pause();
}

void GameRound::ShowLvlUpRewardedAd() {
    AdMediation::Instance().ShowLvlUpRewardedAd(level.get(), Callback(&GameRound::LvlUpIfRewarded));
}

void GameRound::LvlUpIfRewarded(RewardedResult result) {
    if (result == RewardedResult::Rewarded) player->FeedToNextLevel();
    Resume();
}

// ---- time-up offer

void GameRound::OnDefaultTimeIsUp() {
    if (phase == Phase::Over) return;
    if (Decided()) {
        OnTimeIsUp();
        return;
    }
    phase = Phase::Offer;
    Pause();
    engine::Ref<GameRound> self(this);
    gameUI->ShowContinueChoice(
        [self] {
            if (self) self->ShowExtendTimeRewardedAd();
        },
        [self] {
            if (self) self->RefuseTimeOffer();
        },
        RewardButtonEnabled(), true, *this);
}

// The round ends while the phase is still Offer. Resuming first would put the battle back into
// Playing with its time already used up.
void GameRound::RefuseTimeOffer() {
    OnTimeIsUp();
    Resume();
}

void GameRound::ShowExtendTimeRewardedAd() {
    AdMediation::Instance().ShowExtendRoundTimeRewardedAd(level.get(), Callback(&GameRound::ExtendRoundTimeIfRewarded));
}

void GameRound::ExtendRoundTimeIfRewarded(RewardedResult result) {
    if (result != RewardedResult::Rewarded) {
        OnTimeIsUp();
    } else {
        timeCounter->ExtendTime(AdditionalTime());
        // The time-up handler is swapped, so when the added seconds run out the round ends through
        // OnFinalTimeIsUp instead of offering more time again.
        timeCounter->TimeIsUp.Remove(this, &GameRound::OnDefaultTimeIsUp);
        timeCounter->TimeIsUp.Add(this, &GameRound::OnFinalTimeIsUp);
        ResetPlayScreenTimer();
    }
    Resume();
}

// ---- end of the round

void GameRound::EndGame(bool won, const std::string& reason) {
    if (phase == Phase::Over) return;
    // Read before the phase is overwritten. Over is then set ahead of everything else, so an end
    // request made by a RoundEnded subscriber or by a slime's EndGame returns at the guard above.
    const bool inOffer = phase == Phase::Offer;
    phase = Phase::Over;
    wonRound = won;
    endReason = reason;
    timeCounter->played = false;
    if (inOffer) {
        // Ended from inside an offer's pause: nothing is left waiting on it.
        engine::Time::SetTimeScale(1);
    }
    RoundEnded.Raise();
    const std::vector<Slime*> board = Board()->slimes;
    for (Slime* s : board) {
        s->EndGame();
        // Paying comes before the game-over screen and the profile update, because
        // AddPointsToPlayerData credits the player's EarnedCurrency.
        SetSlimeEarnedCurrency(*s, currencyPerPlace);
    }
    ShowGameOver(reason);
    if (auto* e = engine::Engine::CurrentOrNull()) e->Service<Zelvo::Sound::SoundBoard>().RoundOver(won);
    AddPointsToPlayerData(wasDead, timeCounter->CurTime());
    SendLevelFinishEvent(won);
    BattleResult::succeedInGame = Succeeded();
}

void GameRound::SetSlimeEarnedCurrency(Slime& slime, const std::vector<int32_t>& table) {
    // Place counts from 0 and is clamped at both ends: with the default ten entries, place -1
    // takes entry 0 (500) and place 12 takes entry 9 (50). The table must not be empty, or size()
    // - 1 wraps around.
    const size_t index = std::min(static_cast<size_t>(std::max(slime.Place, 0)), table.size() - 1);
    const int32_t base = table[index];
    const int steps = &slime == player ? Persistent::PlayerData().currencyMultiply
                                       : engine::Random::Range(0, GameSettings::maxStep);
    int32_t earned = Zelvo::Avatar::CurrencyCoefficient::WithBonus(base, steps, GameSettings::currencyStep);
    // The player's avatar decides the coefficient, for every slime of the round.
    if (auto* coefficient = player->GetAvatarComponent<Zelvo::Avatar::CurrencyCoefficient>())
        earned *= coefficient->Coefficient;
    slime.EarnedCurrency = earned;
}

void GameRound::AddPointsToPlayerData(bool dead, float playTime) {
    PlayerData& profile = Persistent::PlayerData();
    // The place counters overlap: place 0 raises both firstPlace and firstSecondThirdPlace, place
    // 2 only the latter, place 3 neither. They count for an eaten player too; only passedLevel
    // needs survival.
    if (!dead) profile.passedLevel += 1;
    if (player->Place == 0) profile.firstPlace += 1;
    if (player->Place <= 2) {
        profile.firstSecondThirdPlace += 1;
        profile.justPassedfirstSecondThirdPlace = true;
    }
    profile.playLevelCount += 1;
    if (player->Move) profile.distance += player->Move->DistanceTraveled;
    // Assigned, not added: the profile holds the kills of the latest round, and Initialize zeroes
    // it for the next.
    profile.eatEnemyAtOnce = player->kills;
    profile.TryAddCurrency(player->EarnedCurrency);
    profile.gameplayTime += playTime;
    Persistent::Save();
}

int GameRound::LevelProgress() const { return engine::Mathf::RoundToInt(timeCounter->NormalizedTime()); }

// Stricter than the top-three counter: only places 0 and 1 qualify, and only if the player was
// never eaten.
bool GameRound::Succeeded() const { return !wasDead && player->Place < 2; }

void GameRound::SendLevelFinishEvent(bool won) {
    level->Finish(won ? "win" : "lose", won, engine::Mathf::RoundToInt(timeCounter->CurTime()), LevelProgress(),
                  continueNum);
    Zelvo::Metrics::LevelFinish(*level);
}

void GameRound::ToMainMenu() { Zelvo::MainMenuScene::Load(); }
