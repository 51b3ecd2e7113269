#pragma once
// The registry of all food in a battle. Setup() turns the qualifying static objects of the city
// into FoodStuff (layer 8, a mesh, and walkable ground within 0.2 units of the object's (x, 0, z)),
// initialises every food present, totals what the city is worth (AllPoint) and from then on
// counts what is eaten (EatenPoint). Food that enters play after Setup() is neither counted nor
// observed.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

class Food;
class FoodStuff;

class FoodCourt : public engine::Component {
public:
    // The layer of the edible city ("Food" in data/layers.json).
    static constexpr int kFoodLayer = 8;
    // How far the object's ground point may lie from the walkable surface.
    static constexpr float kWalkableDistance = 0.2f;

    // Every FoodStuff of the scene after Setup().
    const std::vector<engine::Ref<FoodStuff>>& foodsStuff() const { return foodsStuffList; }
    // Every food of any kind present at Setup(), in scene order.
    const std::vector<engine::Ref<Food>>& foods() const { return foodList; }

    // Sum of EatPoint() of foods() at Setup().
    float AllPoint() const { return allPoint; }
    // Sum of EatPoint() of the foods eaten so far.
    float EatenPoint() const { return eatenPoint; }

    // After each eaten food has been counted.
    engine::Event<> FoodEaten;
    // After each eaten food, with CeilProgress().
    engine::Event<float> ProgressCeilChanged;
    // Once, after the last food of the city was eaten.
    engine::Event<> EatingAll;

    // EatenPoint / AllPoint (0 for a city worth nothing).
    float EatProgress() const;
    // The progress rounded up to a whole percent, in single precision; at most 0.99 while a
    // food is left.
    float CeilProgress() const { return GetCeilProgress(); }
    float GetCeilProgress() const;
    // Every food present at Setup() has been eaten (or has fallen off the city).
    bool IsAllEaten() const { return !foodList.empty() && eatenCount >= foodList.size(); }
    size_t EatenCount() const { return eatenCount; }
    // point / AllPoint * 100, rounded to 3 decimals with ties to even (0 for a city worth nothing).
    float PercentageOfEverything(float point) const;

    // Turns the qualifying objects into food, initialises every food and totals the points.
    void Setup();
    // Counts one eaten food (subscribed to every food's Eaten by Setup()).
    void OnFoodEaten(Food& food);

    // Fall-out sweep: a food of foods() that is still in play and has fallen below the city
    // (height under -15) counts as eaten and leaves play. Checks up to 100 foods a frame, for
    // ever. The battle entry starts it, so that food pushed off the edge is never lost.
    engine::Routine CheckFoodsCondition();

private:
    std::vector<engine::Ref<FoodStuff>> foodsStuffList;
    std::vector<engine::Ref<Food>> foodList;
    float allPoint = 0;
    float eatenPoint = 0;
    size_t eatenCount = 0;
};
