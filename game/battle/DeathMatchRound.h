#pragma once
// The survival mode: 120 s, and whoever is eaten stays dead. The round ends when the player is
// eaten (lost, no resurrection), when the player is the last slime alive (won) or when the time
// is up (won when the player is first). Half-time offer at 60 s, 60 s of extra time at the end.
// Its end reasons are fixed English texts; the game-over screen shows them localised.
#include "game/battle/GameRound.h"

class Deadpool;

class DeathMatchRound : public GameRound {
public:
    static constexpr int32_t roundTime = 120;
    static constexpr int32_t adsTime = 60;
    static constexpr int32_t additionalTime = 60;
    static constexpr const char* eatenReason = "EATEN!";
    static constexpr const char* winReason = "WIN!!!";
    static constexpr const char* timeReason = "Time is over";

    Deadpool* deadpool = nullptr;

    void Prepare(Zelvo::GameUI::GameUI& gameUI, Slime& player, Deadpool& deadpool);

    int32_t RoundTime() const override { return roundTime; }
    int32_t AdsTime() const override { return adsTime; }
    int32_t AdditionalTime() const override { return additionalTime; }
    SlimeSorting* Board() const override;

    // Ends with won = the player is first, reason "Time is over"; a win reported in the same
    // frame ends as a win.
    void OnTimeIsUp() override;
    void RefuseExtendTimeOffer() { OnTimeIsUp(); }
    void OnBonusTimeIsUp() { OnTimeIsUp(); }

    void OnPlayerDie(Slime& player);
    // The board reports a single survivor: a win when that is the player. The end follows later
    // in the same frame (LateUpdate): the board reports the death of the last bot before the
    // player's kill of it is counted, and the round must see that kill. While an offer holds
    // the battle paused the end waits for the offer's answer.
    void OnPlayerWin();
    // A win reported and not yet ended.
    bool WinPending() const { return winPending; }

    void LateUpdate() override;
    void AllowToDie();
    // The game-over screen's text of an end reason (DM_EATEN, DM_WIN, DM_TIME_OVER).
    static std::string ReasonText(const std::string& reason);

protected:
    bool winPending = false;
    void OnInitialize() override;
    void ShowPlayScreen() override;
    void ResetPlayScreenTimer() override;
    void ShowGameOver(const std::string& reason) override;
    // A win is pending: the offers stay shut.
    bool Decided() const override;
};
