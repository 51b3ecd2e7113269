#pragma once
// A pedestrian's food face (on the pedestrian's own object). A slime of size 1.5 or more starts
// eating it; the person is then pulled into the eater within a fraction of a second, turning its
// back to it, and is consumed once 80 % of it is gone (0.2 s of uninterrupted eating). Worth 1
// point. While it has an eater the pedestrian stands still; once consumed its object leaves play.
#include "engine/data/FieldsFwd.h"
#include "game/city/Food.h"

class FoodHuman : public Food {
public:
    // Share left; falls while digested.
    float life = 1;

    static constexpr float kEatenSize = 1.5f;

    void LogicUpdate() override;
    void LogicFixedUpdate() override {}
    bool FoodEaten() override { return life <= 0.2f; }
    // Suck in, face away from the eater.
    void Digestion() override;
    float EatPoint() override { return 1; }
    void Die() override;
    float GetEatenSize() override { return kEatenSize; }

    static void Describe(engine::FieldSet<FoodHuman>&);
};
