#pragma once
// A car's food face (on the car's own object). A slime of size 1.5 or more starts eating it; the
// car then shrinks, is pulled into the eater and turns its nose to it, and is consumed once 80 %
// of it is gone (0.4 s of uninterrupted eating). Worth 1 point. An eater that leaves early leaves
// a smaller car that drives on; a later eater finishes the rest. The car's root is authored at
// scale 1: `life` is its uniform scale while it is eaten.
#include "engine/data/FieldsFwd.h"
#include "game/city/Food.h"

class FoodCar : public Food {
public:
    // Share left, and the car's uniform scale once eating began.
    float life = 1;

    static constexpr float kEatenSize = 1.5f;

    void LogicUpdate() override;
    void LogicFixedUpdate() override {}
    bool FoodEaten() override { return life <= 0.2f; }
    // Shrink, suck in, face the eater.
    void Digestion() override;
    float EatPoint() override { return 1; }
    void Die() override;
    float GetEatenSize() override { return kEatenSize; }

    static void Describe(engine::FieldSet<FoodCar>&);
};
