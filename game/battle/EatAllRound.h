#pragma once
// The solo mode: the player alone has 120 s to eat the whole city. Won when the food registry
// reports the city eaten, lost when the time runs out; the place, and so the currency, is the
// tier of the share eaten. Half-time offer at 60 s, 60 s of extra time at the end.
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
    // The whole city is eaten: won, with the same localised reason.
    void OnEatAll();

protected:
    void OnInitialize() override;
    void ShowPlayScreen() override;
    void ResetPlayScreenTimer() override;
    void ShowGameOver(const std::string& reason) override;
    // The whole part of the eaten share: 0 until the city is eaten, then 1.
    int LevelProgress() const override;
    bool Succeeded() const override;
};
