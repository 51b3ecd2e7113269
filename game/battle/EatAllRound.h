#pragma once
// The solo mode: the player alone has 120 s to eat the whole city. Won when the food registry
// reports every food of the city eaten (place 0 and its currency, progress 1, the win text);
// lost when the time runs out, with the place, and so the currency, of the tier of the share
// eaten (nothing eaten is the last tier). Half-time offer at 60 s, 60 s of extra time at the end.
#include "game/battle/GameRound.h"

class EatCounter;
class FoodCourt;

class EatAllRound : public GameRound {
public:
    static constexpr int32_t roundTime = 120;
    static constexpr int32_t adsTime = 60;
    static constexpr int32_t additionalTime = 60;

    FoodCourt* foodCourt = nullptr;
    EatCounter* eatCounter = nullptr;

    void Prepare(Zelvo::GameUI::GameUI& gameUI, Slime& player, FoodCourt& foodCourt, EatCounter& eatCounter);

    int32_t RoundTime() const override { return roundTime; }
    int32_t AdsTime() const override { return adsTime; }
    int32_t AdditionalTime() const override { return additionalTime; }
    SlimeSorting* Board() const override;

    // Lost by time: reason "TIMEISUP" (localised).
    void OnTimeIsUp() override;
    // The whole city is eaten: won, place 0, reason "EATALL_WIN" (localised).
    void OnEatAll();

protected:
    void OnInitialize() override;
    // The board is sorted once at the start, so a player who never eats holds the last tier.
    void OnRoundStart() override;
    void ShowPlayScreen() override;
    void ResetPlayScreenTimer() override;
    void ShowGameOver(const std::string& reason) override;
    // 1 for a won round (the whole city eaten), 0 otherwise.
    int LevelProgress() const override;
    bool Succeeded() const override;

private:
    void Freeze();
};
