#pragma once
// What all rounds share: preparation, the start countdown behind the loading curtain, the timer
// with its debug keys, the half-time offer (a level for a rewarded ad), the time-up offer (extra
// time for a rewarded ad), the end of the round with its bookkeeping, and the way back to the
// menu. The modes (ClassicRound, DeathMatchRound, EatAllRound) give their timings, board, play
// and game-over screens, and their death and win rules.
//
// Offers that pause the battle disable the player and set the time scale to 0; every way out of
// them sets it back to 1. The end of a round pays, saves and reports exactly once: later end
// requests (slimes still eating behind the game-over screen, a late board event) are ignored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/battle/IGameRound.h"
#include "game/battle/IRoundTiming.h"
#include "game/battle/TimeCounter.h"
#include "game/services/AdMediation.h"

class MetricsLevel;
class SlimeSorting;
namespace Zelvo::Avatar {
class Slime;
}
namespace Zelvo::GameUI {
class GameUI;
}

class GameRound : public engine::Component, public IRoundTiming, public IGameRound {
public:
    using Slime = Zelvo::Avatar::Slime;
    using RewardedResult = Zelvo::RewardedResult;

    Zelvo::GameUI::GameUI* gameUI = nullptr;
    Slime* player = nullptr;
    std::unique_ptr<MetricsLevel> level;
    bool isPrepared = false;
    int32_t prepareSeconds = 3;

    // Base currency by final place (a place beyond the table takes the last entry).
    std::vector<int32_t> currencyPerPlace{500, 450, 400, 350, 300, 250, 200, 150, 100, 50};
    std::unique_ptr<TimeCounter> timeCounter;
    // Multiplies the frame time fed to the timer (debug keys).
    float timeSpeed = 1;
    // The player was eaten in this round (never reset).
    bool wasDead = false;
    // Accepted resurrections.
    int32_t continueNum = 0;

    engine::Event<> RoundStarted;
    engine::Event<> RoundEnded;
    engine::Event<>& RoundStartedEvent() override { return RoundStarted; }
    engine::Event<>& RoundEndedEvent() override { return RoundEnded; }

    GameRound();
    ~GameRound() override;

    // Called once by the battle entry after the mode's Prepare.
    void Initialize();
    void Pause();
    void Resume();
    void OnEndRound() { RoundEnded.Raise(); }
    bool IsPlayerFirst() const;
    // Where the round is: behind the start countdown, being played, held paused by an offer
    // window (or the rewarded ad it led to), or over (its bookkeeping done). A round moves
    // Countdown -> Playing <-> Offer -> Over; it can end from any phase and stays over.
    enum class Phase { Countdown, Playing, Offer, Over };
    Phase CurrentPhase() const { return phase; }
    // The round has ended (its bookkeeping is done).
    bool IsEnded() const { return phase == Phase::Over; }
    // The round is being played (the countdown is over and it has not ended), offers included.
    bool IsStarted() const { return phase == Phase::Playing || phase == Phase::Offer; }
    // An offer window (or the rewarded ad it led to) holds the battle paused.
    bool OfferOpen() const { return phase == Phase::Offer; }
    // The outcome given to the end of the round (false and empty before it).
    bool Won() const { return wonRound; }
    const std::string& Reason() const { return endReason; }

    // The end of the round: pays every slime of the board, shows the game-over screen, updates and
    // saves the profile and reports the finish. Only the first call does anything.
    void EndGame(bool won, const std::string& reason);
    void SetSlimeEarnedCurrency(Slime& slime, const std::vector<int32_t>& currencyPerPlace);
    void AddPointsToPlayerData(bool wasDead, float playTime);
    void SendLevelFinishEvent(bool won);
    // Network access and a rewarded ad ready.
    bool RewardButtonEnabled() const;
    // The continue action of the game-over screen.
    void ToMainMenu();

    // ---- the protocol's handlers
    void CheckHalftimeAds(float elapsed);
    void ShowLvlUpRewardedAd();
    void SkipLvlUpOffer() { Resume(); }
    void LvlUpIfRewarded(RewardedResult result);
    void OnDefaultTimeIsUp();
    void ShowExtendTimeRewardedAd();
    void ExtendRoundTimeIfRewarded(RewardedResult result);
    // The time-up offer was refused.
    void RefuseTimeOffer();
    // Ends the round by time with the mode's result and reason, without an offer.
    virtual void OnTimeIsUp() = 0;
    // The extra time is over (the final time-up handler).
    virtual void OnFinalTimeIsUp() { OnTimeIsUp(); }

    // The board of the mode (its list is paid at the end, best first).
    virtual SlimeSorting* Board() const = 0;

    void Update() override;

protected:
    // The mode's wiring; modes call CreateTimer and CreateLevel from here.
    virtual void OnInitialize() {}
    // The common start; the mode supplies its play screen.
    virtual void OnRoundStart();
    virtual void ShowPlayScreen() = 0;
    virtual void ResetPlayScreenTimer() = 0;
    virtual void ShowGameOver(const std::string& reason) = 0;
    // The progress reported at the finish.
    virtual int LevelProgress() const;
    // The round's result is already settled (a Deathmatch won by the last kill): no offer opens.
    virtual bool Decided() const { return false; }
    // The flag the menu reads for its rating offer.
    virtual bool Succeeded() const;

    // Counter of RoundTime, paused, with the default time-up offer and the half-time check.
    void CreateTimer();
    // The analytics record of this round, named after the active scene.
    void CreateLevel();
    // The ad callback, kept from touching a round that is gone.
    Zelvo::AdMediation::OnWatchedFn Callback(void (GameRound::*handler)(RewardedResult));

private:
    void CountdownStart();
    void StartCounting();
    void RoundStart();
    void DebugKeys();

    Phase phase = Phase::Countdown;
    bool wonRound = false;
    std::string endReason;
};
