#pragma once
// The default mode: 90 s of eating for the player and the bots, ranked by points. Eaten bots
// come back (the keeper's rebirth); an eaten player is offered a resurrection for a rewarded ad,
// coming back one level bigger. Half-time offer at 45 s, 45 s of extra time at the end.
#include "engine/core/Routine.h"
#include "game/battle/GameRound.h"

class ClassicLeaderboard;

class ClassicRound : public GameRound {
public:
    static constexpr int32_t roundTime = 90;
    static constexpr int32_t adsTime = 45;
    static constexpr int32_t additionalTime = 45;
    // Game seconds between the player's death and the resurrection offer.
    static constexpr float resurrectionDelay = 1.5f;

    ClassicLeaderboard* leaderboard = nullptr;

    void Prepare(Zelvo::GameUI::GameUI& gameUI, Slime& player, ClassicLeaderboard& leaderboard);

    int32_t RoundTime() const override { return roundTime; }
    int32_t AdsTime() const override { return adsTime; }
    int32_t AdditionalTime() const override { return additionalTime; }
    SlimeSorting* Board() const override;

    // Ends with won = the player is first, reason "TIMEISUP" (localised).
    void OnTimeIsUp() override;

    void OnPlayerDie(Slime& player);
    void ShowResurrectRewardedAds();
    void ResurrectIfRewarded(RewardedResult result);
    // The resurrection was refused: the round is lost.
    void AllowToDie();

protected:
    void OnInitialize() override;
    void ShowPlayScreen() override;
    void ResetPlayScreenTimer() override;
    void ShowGameOver(const std::string& reason) override;

private:
    engine::Routine OfferResurrection();
};
