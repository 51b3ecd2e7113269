#pragma once
// A slime's food face: how other slimes eat it. Only a slime of strictly higher level can
// become its eater (equal levels never eat each other), and the victim is swallowed once its
// centre is inside the eater's body: closer than half the eater's level size. There is no pull;
// the victim escapes by leaving the eater's trigger sphere. Swallowing kills the victim and
// counts a kill for the eater.
#include "engine/data/FieldsFwd.h"
#include "game/city/Food.h"

class FoodSlime final : public Food {
public:
    // The slime whose food face this is (scene data, in the same avatar tree).
    Slime* mySlime = nullptr;

    void Initialize() override;
    // Alive, and of a strictly higher level than the living victim.
    bool CanBeEatenBy(const Slime& slime) override;
    void LogicUpdate() override;
    void LogicFixedUpdate() override {}
    bool FoodEaten() override;
    void Digestion() override {}
    float EatPoint() override;
    void Die() override;
    float GetEatenSize() override;

    static void Describe(engine::FieldSet<FoodSlime>& f);
};
